/*
 * Connects two controls to the settings of the processing graph, each by its own route: the thread
 * count goes to the audio core when there is one and to the settings store otherwise, while the
 * worker mode goes to the store. The constructor sets the controls with notifications off, so
 * opening the page writes nothing back. After that the two listener callbacks carry out what the
 * user changes.
 */
#include "ui/options/AdvancedOptions.h"
#include "storage/AppSettings.h"
#include "engine/AudioCore.h"
#include "project/DataModule.h"

namespace
{
    // The box's ids are the positions in this list plus one.
    const char* const threadModes[] = { "realtime", "hybrid", "semaphore" };
}

AdvancedOptions::AdvancedOptions (DataModule* data)
    : dataModule (data)
{
    threadSlider = std::make_unique<juce::Slider> ("threadSlider");
    threadSlider->setComponentID ("threadSlider");
    addAndMakeVisible (*threadSlider);
    // Whole steps from 1 to 16 with the audio thread included, so the graph is asked for 0 to 15
    // workers.
    threadSlider->setRange (1.0, 16.0, 1.0);
    threadSlider->setSliderStyle (juce::Slider::IncDecButtons);
    threadSlider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
    threadSlider->addListener (this);
    threadSlider->setBounds (16, 34, 144, 24);

    threadsLabel = std::make_unique<juce::Label> ("new label", TRANS ("Number processing threads"));
    threadsLabel->setComponentID ("new label");
    addAndMakeVisible (*threadsLabel);
    threadsLabel->setFont (juce::Font (15.0f, juce::Font::plain));
    threadsLabel->setJustificationType (juce::Justification::centredLeft);
    threadsLabel->setEditable (false, false, false);
    threadsLabel->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    threadsLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    threadsLabel->setBounds (10, 9, 188, 24);

    addAndMakeVisible (modeNote);
    modeNote.setText (TRANS ("Multithreading mode:\nApplication restart is needed for this setting to take effect"),
                      juce::dontSendNotification);
    modeNote.setBounds (16, 64, 354, 44);

    addAndMakeVisible (modeBox);
    modeBox.addItem (TRANS ("Realtime"), 1);
    modeBox.addItem (TRANS ("Hybrid"), 2);
    modeBox.addItem (TRANS ("Semaphore"), 3);
    modeBox.addListener (this);
    modeBox.setBounds (16, 104, 144, 24);

    // The core counts workers alone, so 3 workers show as 4 threads.
    if (auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr)
        threadSlider->setValue (core->getNumberOfThreads() + 1, juce::dontSendNotification);

    // A mode other than the three known ones selects nothing.
    const auto mode = settings::getString ("GraphThreadMode", threadModes[0]);

    // A combo box keeps id 0 for "nothing selected", hence the shift by one: "hybrid" at position
    // 1 selects id 2. The items above were added in the order of threadModes, and the two must
    // stay in step.
    for (int i = 0; i < (int) std::size (threadModes); ++i)
        if (mode == threadModes[i])
            modeBox.setSelectedId (i + 1, juce::dontSendNotification);

    setSize (600, 400);
}

AdvancedOptions::~AdvancedOptions()
{
    threadSlider->removeListener (this);
    modeBox.removeListener (this);
}

void AdvancedOptions::sliderValueChanged (juce::Slider* slider)
{
    if (slider != threadSlider.get())
        return;

    // The graph stores the count itself and hands the player its new workers
    // while the device runs.
    const auto workers = (int) (threadSlider->getValue() - 1.0);

    // The way back from the slider: 4 threads give 3 workers, and the minimum of 1 gives none.
    if (auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr)
        core->setNumberOfThreads (workers);
    else
        settings::setValue ("NumberOfThreads", workers);
}

void AdvancedOptions::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &modeBox)
        return;

    const auto id = modeBox.getSelectedId();

    // Keeps id - 1 inside the list: ids 1 to 3 map to positions 0 to 2, and 0 means that nothing
    // is selected.
    if (id < 1 || id > (int) std::size (threadModes))
        return;

    settings::setValue ("GraphThreadMode", threadModes[id - 1]);

    // The choice outlives a crash before the store's own delayed save.
    if (appSettings != nullptr)
        appSettings->saveIfNeeded();
}

void AdvancedOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}
