/*
 * Stacks the input list over the output list, each below its bar, and sizes the whole to fit. A
 * call to setProcessor() refills both lists, then hides the sides the processor lacks, then takes
 * the new height from the bottom of the output list, which resized() has placed from the lists'
 * required heights.
 */
#include "ui/panels/AudioPatchComponent.h"

#include "processors/KsProcessorBase.h"
#include "ui/toolkit/looks/UiColours.h"

AudioPatchComponent::AudioPatchComponent (DataModule& data)
    : inputList (true, data), outputList (false, data)
{
    inputsSeparator.setTitle ("Inputs", UiColours::input);
    inputList.setName ("inputPatchComponent");
    outputsSeparator.setTitle ("Outputs", UiColours::output);
    outputList.setName ("outputPatchComponent");

    for (auto* child : std::initializer_list<juce::Component*> { &inputsSeparator, &inputList, &outputsSeparator, &outputList })
        addAndMakeVisible (child);

    setSize (600, 110);
}

AudioPatchComponent::~AudioPatchComponent() = default;

void AudioPatchComponent::setProcessor (KsProcessorBase* processor, PatchContainer* patch)
{
    inputList.setProcessor (processor, patch);
    outputList.setProcessor (processor, patch);

    if (processor == nullptr)
    {
        // Without a processor the component keeps its size and shows nothing.
        for (auto* child : getChildren())
            child->setVisible (false);

        return;
    }

    const auto inputs = processor->hasAudioInputPins();
    const auto outputs = processor->hasAudioOutputPins();
    inputsSeparator.setVisible (inputs);
    inputList.setVisible (inputs);
    outputsSeparator.setVisible (outputs);
    outputList.setVisible (outputs);

    // The lists have laid this component out again as they rebuilt their rows.
    const auto height = outputList.getBottom() + 10;

    if (height != getHeight())
        setSize (getWidth(), height);
}

void AudioPatchComponent::resized()
{
    const auto width = getWidth();
    inputsSeparator.setBounds (0, 0, width, 16);
    // Lists of 60 and 40 px end at 19 + 60 + 5 + 16 + 5 + 40 = 145, which setProcessor() turns
    // into a height of 155.
    inputList.setBounds (5, inputsSeparator.getBottom() + 3, width - 10, inputList.getRequiredHeight());
    outputsSeparator.setBounds (0, inputList.getBottom() + 5, width, 16);
    outputList.setBounds (5, outputsSeparator.getBottom() + 5, width - 10, outputList.getRequiredHeight());
}
