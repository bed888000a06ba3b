#pragma once

#include "processors/KsProcessorBase.h"
#include "processors/midi/MidiProperties.h"

// A processor whose processing step composes the base's building blocks in
// the order chains and plug-in containers use. Its normal processing inverts
// the polarity, its bypassed form passes the block unchanged, so every phase
// of a fade is audible in the output.
class FadingProcessor : public KsProcessorBase
{
public:
    explicit FadingProcessor (DataModule& data, int numChannels = 2) : KsProcessorBase (data)
    {
        setPlayConfigDetails (numChannels, numChannels, 48000.0, 512);
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const ProcessingScope scope (*this);

        if (! scope.canProcess())
        {
            buffer.clear();
            midi.clear();
            return;
        }

        beginProcessingBlock();
        updateMidiActivity (midi, buffer.getNumSamples(), getSampleRate());

        if (isMidiPanicRequested())
            handleMidiPanic();

        getMidiProperties().processMidi (midi);
        getProcessingState().applyInputGain (buffer);
        takeDryCopy (buffer);
        updateInputLevels (buffer);

        if (isProcessing() && runsNormalProcessing())
            buffer.applyGain (-1.0f);

        if (insideBlock != nullptr)
            insideBlock();

        sendToListenBus (buffer);
        getProcessingState().applyOutputGain (buffer);
        updateOutputLevels (buffer);

        if (isFadeActiveThisBlock())
            getFade().process (buffer);

        applyMuteRule (buffer);
    }

    using juce::AudioProcessor::processBlock;
    juce::String getTypeId() override { return "Fading-Test-Processor"; }

    // Runs inside the processing scope, for tests that hold a block open.
    std::function<void()> insideBlock;
};
