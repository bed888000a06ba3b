#include <juce_audio_processors/juce_audio_processors.h>

// "Kestrum Test MIDI": audio passes unchanged; the MIDI input passes on, and
// every block adds controller 119 on channel 16 with the block count (& 127)
// at sample 0. Switching "Note Out" on adds one note-on (channel 1, note 64,
// velocity 100) at sample 0 of the next block.
namespace
{
class MidiPlugin final : public juce::AudioProcessor
{
public:
    MidiPlugin()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter (noteOut = new juce::AudioParameterBool ({ "noteOut", 1 }, "Note Out", false));
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void prepareToPlay (double, int) override
    {
        blockCount = 0;
        noteWasOn = false;
    }

    void releaseResources() override {}

    using AudioProcessor::processBlock;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (16, 119, blockCount & 127), 0);
        ++blockCount;

        const bool noteOn = noteOut->get();

        if (noteOn && ! noteWasOn)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);

        noteWasOn = noteOn;
    }

    const juce::String getName() const override { return JucePlugin_Name; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        juce::MemoryOutputStream (destData, false).writeBool (noteOut->get());
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        if (sizeInBytes > 0)
            *noteOut = juce::MemoryInputStream (data, (size_t) sizeInBytes, false).readBool();
    }

private:
    juce::AudioParameterBool* noteOut = nullptr;

    // Audio thread only.
    int blockCount = 0;
    bool noteWasOn = false;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MidiPlugin();
}
