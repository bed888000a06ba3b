#include "cues/lists/CueTimer.h"
#include "app/GainShow.h"
#include "support/AppProcess.h"
#include "support/ProcessThreads.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

// The built program idle with a large show on a real-time JACK server: what
// its threads cost while nothing changes, with the device running and once it
// is gone, for each kind of worker pool.
namespace idlecputest
{
// Whether a thread's /proc stat line shows real-time scheduling (policy
// SCHED_FIFO or SCHED_RR) at a priority above `priority`.
bool isRealtimeAbove (const std::string& statPath, int priority)
{
    std::ifstream file (statPath);
    const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind (')');

    if (afterName == std::string::npos)
        return false;

    // Fields 40 and 41 of the line: real-time priority and policy.
    std::istringstream fields (text.substr (afterName + 2));
    std::string field;
    long rtPriority = 0, policy = 0;

    for (int index = 3; index <= 41 && fields >> field; ++index)
    {
        if (index == 40)
            rtPriority = std::stol (field);
        else if (index == 41)
            policy = std::stol (field);
    }

    return (policy == 1 || policy == 2) && rtPriority > priority;
}

// The CPU time and context switches of each thread of a process so far, by
// thread id, with the thread's part: the audio work (the JACK client's
// threads, by their name or, real-time, above the cue clock, and the graph's
// workers) or the rest of the program.
struct ThreadTimes
{
    struct Thread
    {
        std::string name;
        double cpuMs = 0.0;
        long switches = 0;
    };

    std::map<std::string, Thread> byId;

    static ThreadTimes read (pid_t pid)
    {
        ThreadTimes times;
        const auto process = std::to_string (pid);
        std::error_code error;

        for (const auto& entry : std::filesystem::directory_iterator ("/proc/" + process + "/task", error))
        {
            const auto id = entry.path().filename().string();
            std::ifstream comm (entry.path() / "comm");
            Thread thread;
            std::getline (comm, thread.name);

            // The message thread carries the program's name, as the threads
            // libjack and plug-ins start do.
            if (id == process)
                thread.name = "(message thread)";
            else if (thread.name.rfind ("GraphWorker", 0) == 0 || thread.name == "JACK client"
                     || isRealtimeAbove ((entry.path() / "stat").string(), CueTimer::realtimePriority))
                thread.name = "(audio) " + thread.name;

            thread.cpuMs = processthreads::cpuMillisOf (process, id);
            thread.switches = processthreads::switchesOf (process, id);

            times.byId[id] = thread;
        }

        return times;
    }
};

// What a process's threads used over a window, in percent of one core, and
// how often they were switched in, per second: by thread and summed.
struct Usage
{
    struct Entry
    {
        std::string name;
        double percent = 0.0, switchesPerSecond = 0.0;
    };

    std::vector<Entry> threads;

    double total() const { return sum (""); }
    double audio() const { return sum ("(audio)"); }
    double rest() const { return total() - audio(); }

    // A figure summed over the threads whose names start with `prefix`.
    double sum (const std::string& prefix, double Entry::*figure = &Entry::percent) const
    {
        double result = 0.0;

        for (const auto& thread : threads)
            if (thread.name.rfind (prefix, 0) == 0)
                result += thread.*figure;

        return result;
    }

    const Entry* busiest() const
    {
        const Entry* found = nullptr;

        for (const auto& thread : threads)
            if (found == nullptr || thread.percent > found->percent)
                found = &thread;

        return found;
    }

    std::string describe() const
    {
        std::ostringstream text;
        text.setf (std::ios::fixed);
        text.precision (1);
        text << "total " << total() << " %, audio " << audio() << " %, rest " << rest() << " %;";

        for (const auto& thread : threads)
            if (thread.percent >= 0.1 || thread.switchesPerSecond >= 10.0)
                text << " [" << thread.name << "] " << thread.percent << " % " << thread.switchesPerSecond << "/s";

        return text.str();
    }
};

Usage measure (pid_t pid, int windowMs)
{
    const auto before = ThreadTimes::read (pid);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep (windowMs);
    const auto after = ThreadTimes::read (pid);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    Usage usage;

    for (const auto& [id, thread] : after.byId)
    {
        const auto earlier = before.byId.find (id);
        const auto known = earlier != before.byId.end();
        usage.threads.push_back ({ thread.name,
                                   100.0 * (thread.cpuMs - (known ? earlier->second.cpuMs : 0.0)) / elapsed,
                                   1000.0 * (double) (thread.switches - (known ? earlier->second.switches : 0)) / elapsed });
    }

    return usage;
}
} // namespace idlecputest

class IdleCpuAppTest : public AppProcessTestBase
{
protected:
    IdleCpuAppTest() : AppProcessTestBase (true) {}

    static juce::File home() { return juce::File (juce::String (std::getenv ("HOME"))); }

    // A server of its own for each start after the first, whose server a
    // test may have stopped.
    JackServer& freshServer()
    {
        if (jack.isRunning() && ! jackUsed)
        {
            jackUsed = true;
            return jack;
        }

        spare = std::make_unique<JackServer> (true);
        return *spare;
    }

    // Starts the program on that server with the show and worker pool (and
    // that many processing threads where given), and waits until it has
    // loaded the show, shows its window and plays into the server.
    bool startPlaying (AppProcess& app, JackServer& server, const juce::File& show, const juce::String& pool, int threads = 0)
    {
        juce::StringPairArray settings;
        settings.set ("silentProjectLoad", "1");
        settings.set ("AskForCrashInfo", "0");
        settings.set ("GraphThreadMode", pool);

        if (threads > 0)
            settings.set ("NumberOfThreads", juce::String (threads));

        EXPECT_TRUE (app.changeSettings (settings));
        EXPECT_TRUE (app.writeKnownPlugins ({ testplugins::describe (testplugins::Kind::gain) }));

        if (! server.isRunning() || ! app.start ({ show.getFullPathName() }))
            return false;

        const bool started = app.waitForStartUp (60000) && app.waitForWindow (60000) != 0;
        EXPECT_TRUE (started) << app.getOutput();
        const bool loaded = started && app.waitForLogLine ("loadProject - done", 90000);
        EXPECT_TRUE (loaded) << app.getDebugLog().loadFileAsString();
        return loaded && waitForProgramPorts (server);
    }

    static bool waitForProgramPorts (JackServer& server)
    {
        const auto end = juce::Time::getMillisecondCounter() + 20000;

        while (juce::Time::getMillisecondCounter() < end)
        {
            for (const auto& port : server.listPorts())
                if (port.startsWith (server.getClientName() + ":"))
                    return true;

            juce::Thread::sleep (100);
        }

        return false;
    }

    bool jackUsed = false;
    std::unique_ptr<JackServer> spare;
};

// Once the sound device is gone no block is due, and every worker of every
// pool sleeps: a realtime worker spinning for blocks that never come burns a
// core each, which on a laptop on battery or beside a second program on
// stage is noticed. A spinning thread gets most of a core even on a loaded
// machine, an idle one a few percent.
TEST_F (IdleCpuAppTest, WithTheDeviceGoneNoThreadOfTheProgramBurnsCpu)
{
    const auto show = gainshow::make (home().getChildFile ("shows/Sixteen.rack2"), 16, 4);

    for (const auto* pool : { "realtime", "hybrid", "semaphore" })
    {
        SCOPED_TRACE (pool);
        auto& server = freshServer();
        AppProcess app (home().getChildFile (pool));
        ASSERT_TRUE (startPlaying (app, server, show, pool)) << "the program did not start playing";

        // The JACK client's threads carry their own name, so that a look at
        // the program's threads tells the audio work from the rest.
        EXPECT_FALSE (processthreads::findThreadsNamed (std::to_string (app.getPid()), "JACK client").empty());

        // The server's name stays claimed while it is down: the program looks
        // for its device again every second, and another test's server of the
        // same name would give it one to play on.
        server.stopForAWhile();
        // The program hears of the server's end and settles.
        juce::Thread::sleep (2000);
        ASSERT_TRUE (app.isRunning()) << app.getOutput();

        const auto usage = idlecputest::measure (app.getPid(), 4000);
        std::cout << pool << ", device gone: " << usage.describe() << std::endl;

        EXPECT_LT (usage.busiest()->percent, 25.0) << usage.describe();
        EXPECT_LT (usage.sum ("(audio) GraphWorker"), 5.0) << usage.describe();
        EXPECT_LT (usage.total(), 60.0) << usage.describe();

        app.sendSignal (SIGTERM);

        if (app.waitForExit (20000) == -1)
            app.killNow();
    }
}

// The idle cost of the program with a large show, playing silence and then
// with its device gone, for each pool and for the audio thread alone: the
// figures the README gives. A measurement, not a check: run it by name with
// --gtest_also_run_disabled_tests (KESTRUM_IDLE_POOL picks one of "none",
// "realtime", "hybrid", "semaphore").
TEST_F (IdleCpuAppTest, DISABLED_MeasureEachPoolsIdleCost)
{
    const auto show = gainshow::make (home().getChildFile ("shows/Idle.rack2"), 64, 4);
    const auto* only = std::getenv ("KESTRUM_IDLE_POOL");

    for (const auto* pool : { "none", "realtime", "hybrid", "semaphore" })
    {
        if (only != nullptr && juce::String (only) != pool)
            continue;

        SCOPED_TRACE (pool);
        const auto alone = juce::String (pool) == "none";
        auto& server = freshServer();
        AppProcess app (home().getChildFile (pool));
        ASSERT_TRUE (startPlaying (app, server, show, alone ? "realtime" : pool, alone ? 1 : 0))
            << "the program did not start playing";

        // The show's load settles: its windows paint once, timers start.
        juce::Thread::sleep (3000);

        for (int round = 0; round < 2; ++round)
            std::cout << pool << " playing: " << idlecputest::measure (app.getPid(), 5000).describe() << std::endl;

        server.stopForAWhile();
        juce::Thread::sleep (3000);

        for (int round = 0; round < 2; ++round)
            std::cout << pool << " device gone: " << idlecputest::measure (app.getPid(), 5000).describe() << std::endl;

        app.sendSignal (SIGTERM);

        if (app.waitForExit (20000) == -1)
            app.killNow();
    }
}
