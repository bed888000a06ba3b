#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// "Kestrum Test Crasher" and "Kestrum Test Hanger": plug-ins that never come
// to life. The crasher aborts and the hanger sleeps forever as soon as the
// processor is constructed, which a VST3 scan does too, so only a scanner that
// runs apart from the host survives them. Never load them in-process.
//
// KESTRUM_TEST_PLUGIN_HANGS chooses which of the two this build is.
namespace
{
class MisbehavingPlugin final : public juce::AudioProcessor
{
public:
    MisbehavingPlugin()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
#if KESTRUM_TEST_PLUGIN_HANGS
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));
#else
        std::abort();
#endif
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    const juce::String getName() const override { return JucePlugin_Name; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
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
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MisbehavingPlugin();
}
