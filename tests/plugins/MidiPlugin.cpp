#include "TestPluginProcessor.h"

// "Kestrum Test MIDI": audio passes unchanged; the MIDI input passes on, and
// every block adds controller 119 on channel 16 with the block count (& 127)
// at sample 0. Switching "Note Out" on adds one note-on (channel 1, note 64,
// velocity 100) at sample 0 of the next block.
namespace
{
class MidiPlugin final : public TestPluginProcessor
{
public:
    MidiPlugin()
        : TestPluginProcessor (stereoInOut())
    {
        addParameter (noteOut = new juce::AudioParameterBool ({ "noteOut", 1 }, "Note Out", false));
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return isStereoInOut (layouts);
    }

    void prepareToPlay (double, int) override
    {
        blockCount = 0;
        noteWasOn = false;
    }

    using TestPluginProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (16, 119, blockCount & 127), 0);
        ++blockCount;

        const bool noteOn = noteOut->get();

        if (noteOn && ! noteWasOn)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);

        noteWasOn = noteOn;
    }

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
