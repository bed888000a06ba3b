#include "TestPluginProcessor.h"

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
class MisbehavingPlugin final : public TestPluginProcessor
{
public:
    MisbehavingPlugin()
        : TestPluginProcessor (stereoInOut())
    {
#if KESTRUM_TEST_PLUGIN_HANGS
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));
#else
        std::abort();
#endif
    }

    using TestPluginProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MisbehavingPlugin();
}
