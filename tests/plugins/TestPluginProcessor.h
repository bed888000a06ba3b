/*
 * Implements most of what juce::AudioProcessor leaves abstract, so that a test plug-in adds its
 * processBlock and overrides only what differs. The inherited constructors take the buses, and the
 * protected helpers build and check the common stereo layout.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What every test plug-in answers alike: its name and MIDI abilities from the
// plug-in target's settings, no editor, no tail, one program and an empty
// state unless it says otherwise.
class TestPluginProcessor : public juce::AudioProcessor
{
public:
    using AudioProcessor::AudioProcessor;

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    // The JucePlugin_ macros are set for each plug-in target, so the same header answers
    // differently in each build.
    const juce::String getName() const override { return JucePlugin_Name; }
    bool acceptsMidi() const override { return JucePlugin_WantsMidiInput; }
    bool producesMidi() const override { return JucePlugin_ProducesMidiOutput; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

protected:
    // Static because derived constructors call it for the base class argument, before any part of
    // the object exists.
    static BusesProperties stereoInOut()
    {
        return BusesProperties()
            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    static bool isStereoInOut (const BusesLayout& layouts)
    {
        // Looks at the main buses only; a plug-in with further buses has to check those itself.
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }
};
