#include "TestPluginProcessor.h"

// "Kestrum Test Sidechain": output = main input + "Sidechain" input, so that
// audio routed into the side chain is audible at the output. The side-chain
// bus may be disabled; the output is then the main input alone.
namespace
{
class SidechainPlugin final : public TestPluginProcessor
{
public:
    SidechainPlugin()
        : TestPluginProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto side = layouts.getChannelSet (true, 1);
        return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
               && (side == juce::AudioChannelSet::stereo() || side.isDisabled());
    }

    using TestPluginProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        auto main = getBusBuffer (buffer, true, 0);
        auto* sideBus = getBus (true, 1);

        if (sideBus == nullptr || ! sideBus->isEnabled())
            return;

        auto side = getBusBuffer (buffer, true, 1);

        for (int ch = 0; ch < juce::jmin (main.getNumChannels(), side.getNumChannels()); ++ch)
            main.addFrom (ch, 0, side, ch, 0, buffer.getNumSamples());
    }

};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SidechainPlugin();
}
