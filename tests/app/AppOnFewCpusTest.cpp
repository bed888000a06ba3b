#include "engine/nodeplayer/WorkerCount.h"
#include "app/GainShow.h"
#include "support/AppProcess.h"
#include "support/ProcessThreads.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

// The built program started on fewer CPUs than the machine has, as `taskset`
// or a container starts it, with a show of 16 chains playing on a real-time
// JACK server: the graph's workers, real-time while they work, leave a CPU to
// the audio thread and one to the rest of the program, which therefore still
// answers a SIGTERM.
namespace
{
class AppOnFewCpusTest : public AppProcessTestBase
{
protected:
    AppOnFewCpusTest() : AppProcessTestBase (true) {}

    void SetUp() override
    {
        AppProcessTestBase::SetUp();

        if (! IsSkipped() && ! HasFatalFailure())
            show = gainshow::make (home().getChildFile ("shows/Sixteen.rack2"), 16, 1);
    }

    static juce::File home() { return juce::File (juce::String (std::getenv ("HOME"))); }

    // Starts the program on the first `cpus` CPUs this test may use with the
    // show, and waits until it has loaded it and plays into the JACK server.
    // Returns the CPUs it got (fewer where the test has fewer), 0 on failure.
    int startPlaying (AppProcess& app, int cpus)
    {
        juce::StringPairArray settings;
        settings.set ("silentProjectLoad", "1");
        settings.set ("AskForCrashInfo", "0");
        EXPECT_TRUE (app.changeSettings (settings));
        EXPECT_TRUE (app.writeKnownPlugins ({ testplugins::describe (testplugins::Kind::gain) }));

        processthreads::ScopedCpus narrowed (cpus);

        if (! app.start ({ show.getFullPathName() }))
            return 0;

        EXPECT_TRUE (app.waitForStartUp (60000)) << app.getOutput();
        EXPECT_TRUE (app.waitForLogLine ("loadProject - done", 60000)) << app.getDebugLog().loadFileAsString();
        EXPECT_TRUE (waitForProgramPorts()) << "the program's JACK client did not come up";
        return narrowed.getNumCpus();
    }

    // Whether the server lists ports of a client besides its own "system".
    bool waitForProgramPorts()
    {
        const auto end = juce::Time::getMillisecondCounter() + 20000;

        while (juce::Time::getMillisecondCounter() < end)
        {
            for (const auto& port : jack.listPorts())
                if (! port.startsWith ("system:"))
                    return true;

            juce::Thread::sleep (100);
        }

        return false;
    }

    juce::File show;
};

size_t countWorkers (const AppProcess& app)
{
    return processthreads::findThreadsNamed (std::to_string (app.getPid()), "GraphWorker").size();
}
} // namespace

// On 3 CPUs one worker runs beside the audio thread; it ran five, as many as
// on the whole machine.
TEST_F (AppOnFewCpusTest, OnThreeCpusTheProgramRunsAtMostOneWorker)
{
    AppProcess app (home().getChildFile ("three"));
    const auto cpus = startPlaying (app, 3);
    ASSERT_GT (cpus, 0) << "the program did not start";

    EXPECT_EQ (countWorkers (app), (size_t) nodeplayer::getWorkerCountFor (cpus));
    EXPECT_LE (countWorkers (app), 1u);

    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit (10000), 0) << app.getOutput();
}

// On one CPU the audio thread runs the graph alone, and a SIGTERM ends the
// playing show within 10 s, start after start: with workers spinning at the
// audio thread's priority the program froze for good, now and then.
// KESTRUM_TEST_STARTS sets how many starts (5 unless set, about 10 s each;
// 20 for a thorough run).
TEST_F (AppOnFewCpusTest, OnOneCpuAPlayingShowEndsOnSigtermStartAfterStart)
{
    const auto* startsText = std::getenv ("KESTRUM_TEST_STARTS");
    const int starts = startsText != nullptr ? std::max (1, std::atoi (startsText)) : 5;
    AppProcess app (home().getChildFile ("one"));

    for (int start = 0; start < starts; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start + 1));
        ASSERT_EQ (startPlaying (app, 1), 1) << "the program did not start";
        EXPECT_EQ (countWorkers (app), 0u);

        // Playing for a while, then asked to end.
        juce::Thread::sleep (500);
        ASSERT_TRUE (app.isRunning()) << app.getOutput();
        app.sendSignal (SIGTERM);
        const auto code = app.waitForExit (10000);

        if (code == -1)
            app.killNow();

        ASSERT_EQ (code, 0) << app.getOutput();
    }
}
