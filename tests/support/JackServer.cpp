#include "JackServer.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // Starts a program with its output thrown away; -1 when it could not start.
    pid_t spawnQuietly (const std::vector<std::string>& args)
    {
        std::vector<char*> argv;

        for (auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        pid_t child = -1;
        const auto spawned = posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        return spawned == 0 ? child : -1;
    }

    // Starts the server as spawnQuietly does, but tied to this process: it is
    // ended when the test binary goes, even when ctest kills it at a time-out.
    // An orphaned server would keep answering to its name, and every later test
    // would pass that name over as taken.
    pid_t spawnServer (const std::vector<std::string>& args)
    {
        std::vector<char*> argv;

        for (auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));

        argv.push_back (nullptr);

        const auto parent = getpid();
        const auto child = fork();

        if (child == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGKILL);

            if (getppid() != parent)
                _exit (1);

            const auto quiet = open ("/dev/null", O_WRONLY);
            dup2 (quiet, 1);
            dup2 (quiet, 2);
            execvp (argv[0], argv.data());
            _exit (127);
        }

        return child;
    }

    // Claims a server name among the tests on this machine: an exclusive lock
    // on a file of that name, held until the holder closes it or dies, so two
    // tests starting at the same moment never take the same name. -1 when
    // another test holds it.
    int claimName (const juce::String& name)
    {
        const auto path = "/tmp/" + name.toStdString() + ".lock";
        const auto fd = open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);

        if (fd >= 0 && flock (fd, LOCK_EX | LOCK_NB) == 0)
            return fd;

        if (fd >= 0)
            close (fd);

        return -1;
    }

    int runQuietly (const std::vector<std::string>& args)
    {
        const auto child = spawnQuietly (args);

        if (child < 0)
            return -1;

        int status = 0;
        waitpid (child, &status, 0);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
}

JackServer::JackServer (bool realtime)
{
    setenv ("JACK_NO_START_SERVER", "1", 1);

    // The names come from a small pool, never a fresh random one: JACK's
    // registry has room for eight servers and frees the place of a server that
    // died without leaving it (killed, or its test ended by a timeout) only
    // when a new server of the same name registers. With fresh names a few
    // killed servers filled the registry and every later server failed to
    // start. A name a live server still answers to is passed over. The names
    // have a fixed length: libjack's clients corrupt memory when the server's
    // name is 24, 40 or 56 characters long.
    constexpr int poolSize = 6;
    const auto firstSlot = (int) (getpid() % poolSize);

    // A real-time server that does not come up is tried once more without
    // real-time scheduling, as scripts/run.sh does. A server that exits at
    // once may have met another one still leaving the registry: the next
    // attempt takes the next name after a pause.
    // Only a real-time server that failed turns the request into one without:
    // a name taken by another binary's server says nothing about real-time.
    bool realtimeFailed = false;

    // Tests with servers run side by side, so every name may be taken for a
    // while: then this waits for one to come free, as for a lock, and gives
    // up only after a limit far beyond any test's use of a server.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 120000;
    int failedStarts = 0;
    int takenInARow = 0;

    for (int slot = firstSlot; failedStarts < poolSize + 1; ++slot)
    {
        const bool asRealtime = realtime && ! realtimeFailed;
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "kt-%07d-%07d", 0, slot % poolSize);
        name = buffer;

        nameLock = claimName (name);
        const bool taken = nameLock < 0 || runQuietly ({ "jack_lsp", "-s", name.toStdString() }) == 0;

        if (taken)
        {
            // another test's server, or one left running by a test that died
            problem = "every JACK server name of the tests is in use";

            if (nameLock >= 0)
                close (std::exchange (nameLock, -1));

            if (++takenInARow % poolSize == 0)
            {
                if (juce::Time::getMillisecondCounter() > giveUpAt)
                    return;

                juce::Thread::sleep (200);
            }

            continue;
        }

        takenInARow = 0;

        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);

        if (pid < 0 && problem == "jackd exited at start")
            juce::Thread::sleep (500);

        // A long client timeout: on a loaded machine the server would otherwise
        // drop a test's client, and with it the device's channels, after 500 ms.
        pid = spawnServer ({ "jackd", asRealtime ? "--realtime" : "--no-realtime", "-t", "10000", "-n", name.toStdString(),
                              "-d", "dummy", "-r", "48000", "-p", "256", "-C", "2", "-P", "2" });

        if (pid < 0)
        {
            problem = "jackd could not be started (is jackd2 installed?)";
            return;
        }

        problem = "jackd did not become ready";

        // Ready once a client can list its ports.
        for (int wait = 0; wait < 300; ++wait)
        {
            if (runQuietly ({ "jack_lsp", "-s", name.toStdString() }) == 0)
            {
                running = true;
                problem = {};
                return;
            }

            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                problem = "jackd exited at start";
                realtimeFailed = realtimeFailed || asRealtime;
                ++failedStarts;
                close (std::exchange (nameLock, -1));
                break;
            }

            juce::Thread::sleep (50);
        }

        if (pid > 0)
            return; // still starting after the wait
    }
}

JackServer::~JackServer()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        bool gone = false;

        for (int i = 0; i < 100 && ! gone; ++i)
        {
            int status = 0;
            gone = waitpid (pid, &status, WNOHANG) == pid;

            if (! gone)
                juce::Thread::sleep (20);
        }

        if (! gone)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    // Only once the server is gone may another test take its name.
    if (nameLock >= 0)
        close (nameLock);
}

bool JackServer::connect (const juce::String& sourcePort, const juce::String& destinationPort) const
{
    return running && runQuietly ({ "jack_connect", "-s", name.toStdString(),
                                    sourcePort.toStdString(), destinationPort.toStdString() }) == 0;
}

std::unique_ptr<juce::XmlElement> JackServer::makeAudioSettings (int bufferSize)
{
    auto settings = std::make_unique<juce::XmlElement> ("AudioMidiSettings");
    auto* setup = settings->createNewChildElement ("AudioDeviceState")->createNewChildElement ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK");
    setup->setAttribute ("audioOutputDeviceName", "system");
    setup->setAttribute ("audioInputDeviceName", "system");
    setup->setAttribute ("audioDeviceRate", 48000);
    setup->setAttribute ("audioDeviceBufferSize", bufferSize);
    return settings;
}
