#include "JackServer.h"
#include "JackServerProcesses.h"

#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <functional>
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
    // Starts the server with its output thrown away, tied to this process: it
    // is ended when the test binary goes, even when ctest kills it at a time-out.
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

    // A client of this process's own on the named server, for the checks and
    // connections the tests ask for. The client library names a client's
    // socket after the client and the user alone, so clients of one name on
    // two servers take each other's socket: the command-line tools' fixed
    // names, run by tests side by side, failed now and then. This one is named
    // after the process.
    class ProbeClient
    {
    public:
        explicit ProbeClient (const juce::String& server)
        {
            // Nothing on stderr for a server that is not there: that is
            // what the check asks.
            jack_set_error_function ([] (const char*) {});
            jack_set_info_function ([] (const char*) {});

            const auto clientName = "kt-probe-" + std::to_string (getpid());
            jack_status_t status {};
            client = jack_client_open (clientName.c_str(), (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                       server.toRawUTF8());
        }

        ~ProbeClient()
        {
            if (client != nullptr)
                jack_client_close (client);
        }

        ProbeClient (const ProbeClient&) = delete;
        ProbeClient& operator= (const ProbeClient&) = delete;

        jack_client_t* get() const noexcept { return client; }

    private:
        jack_client_t* client = nullptr;
    };

    bool answers (const juce::String& server)
    {
        return ProbeClient (server).get() != nullptr;
    }

    // Removes what JACK servers keep in /dev/shm whose names the test picks.
    void removeSharedMemoryFiles (const std::function<bool (const std::string&)>& isOurs)
    {
        std::error_code error;

        for (const auto& entry : std::filesystem::directory_iterator ("/dev/shm", error))
            if (isOurs (entry.path().filename().string()))
                std::filesystem::remove_all (entry.path(), error);
    }

    bool startsWith (const std::string& text, const std::string& start)
    {
        return text.compare (0, start.size(), start) == 0;
    }

    // A server leaves its semaphores and sockets in /dev/shm when it is
    // killed; they carry its name. The segment registry and the user's
    // segments that every server of the machine shares stay while tests run:
    // clients of other tests map them, and removing them between two tests'
    // servers may end a starting client with a bus error. They go once the
    // whole run is over (RemoveJackLeftovers). `ownsName`: the test still
    // holds the claim on its server's name, so no other server has it.
    void removeWhatTheServerLeft (const juce::String& name, bool ownsName, int& serversLock)
    {
        const auto uid = std::to_string (getuid());
        const auto server = name.toStdString();

        if (ownsName)
            removeSharedMemoryFiles ([&] (const std::string& file)
            {
                return startsWith (file, "jack_sem." + uid + "_" + server + "_") || startsWith (file, "jack_" + server + "_" + uid + "_");
            });

        if (serversLock >= 0)
            close (std::exchange (serversLock, -1));
    }
}

namespace
{
std::atomic<bool> synchronousServers { false };
}

void JackServer::startSynchronous (bool shouldBe)
{
    synchronousServers.store (shouldBe);
}

JackServer::JackServer (bool realtime)
{
    setenv ("JACK_NO_START_SERVER", "1", 1);

    serversLock = open (jackServersLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);

    if (serversLock >= 0)
        flock (serversLock, LOCK_SH);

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
        const bool taken = nameLock < 0 || answers (name);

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
        // The program's client gets a name of this server's own (the name's
        // slot): the same name on two servers side by side fails to open now
        // and then.
        clientName = "Kestrum-" + juce::String (slot % poolSize);
        setenv ("KESTRUM_JACK_CLIENT_NAME", clientName.toRawUTF8(), 1);

        if (pid < 0 && problem == "jackd exited at start")
            juce::Thread::sleep (500);

        // A long client timeout: on a loaded machine the server would otherwise
        // drop a test's client, and with it the device's channels, after 500 ms.
        // A small port table: the server maps it whole into every client,
        // which walks all of it to list ports; the default of 2048 costs each
        // test tens of thousands of page faults, and no test needs 128 ports.
        serverArgs = { "jackd", asRealtime ? "--realtime" : "--no-realtime", "-t", "10000", "-p", "128", "-n", name.toStdString(),
                       "-d", "dummy", "-r", "48000", "-p", "256", "-C", "2", "-P", "2" };

        if (synchronousServers.load())
            serverArgs.insert (serverArgs.begin() + 1, "--sync");
        pid = spawnServer (serverArgs);

        if (pid < 0)
        {
            problem = "jackd could not be started (is jackd2 installed?)";
            return;
        }

        problem = "jackd did not become ready";

        // Ready once a client can list its ports.
        for (int wait = 0; wait < 300; ++wait)
        {
            if (answers (name))
            {
                running = true;
                problem = {};
                return;
            }

            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;

                if (WIFEXITED (status) && WEXITSTATUS (status) == 127)
                {
                    problem = "jackd could not be run: it is not installed (jackd2) or not on the PATH";
                    close (std::exchange (nameLock, -1));
                    return;
                }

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
    stop();
}

void JackServer::stop()
{
    endServer();
    removeWhatTheServerLeft (name, nameLock >= 0, serversLock);

    // Only once the server is gone, and what it left with it, may another test
    // take its name.
    if (nameLock >= 0)
        close (std::exchange (nameLock, -1));
}

void JackServer::stopForAWhile()
{
    endServer();
}

bool JackServer::startAgain()
{
    // The name stayed claimed meanwhile: the server comes back under it.
    if (nameLock < 0 || serverArgs.empty())
        return false;

    endServer();
    pid = spawnServer (serverArgs);

    for (int wait = 0; wait < 600 && pid > 0 && ! running; ++wait)
    {
        running = answers (name);

        if (int status = 0; ! running && waitpid (pid, &status, WNOHANG) == pid)
            pid = -1;
        else if (! running)
            juce::Thread::sleep (50);
    }

    problem = running ? juce::String() : juce::String ("jackd did not come back");
    return running;
}

void JackServer::endServer()
{
    if (pid > 0)
    {
        // A server a test stopped (SIGSTOP) and left so ends as quickly.
        kill (pid, SIGTERM);
        kill (pid, SIGCONT);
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

        pid = -1;
    }

    running = false;
}

bool JackServer::connect (const juce::String& sourcePort, const juce::String& destinationPort) const
{
    if (! running)
        return false;

    const ProbeClient probe (name);

    if (probe.get() == nullptr)
        return false;

    const auto result = jack_connect (probe.get(), sourcePort.toRawUTF8(), destinationPort.toRawUTF8());
    return result == 0 || result == EEXIST;
}

juce::StringArray JackServer::listPorts() const
{
    juce::StringArray names;
    const ProbeClient probe (name);

    if (probe.get() == nullptr)
        return names;

    if (auto** ports = jack_get_ports (probe.get(), nullptr, nullptr, 0))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            names.add (*port);

        jack_free (ports);
    }

    return names;
}

juce::StringArray JackServer::connectionsOf (const juce::String& port) const
{
    juce::StringArray names;
    const ProbeClient probe (name);

    if (probe.get() == nullptr)
        return names;

    if (auto* found = jack_port_by_name (probe.get(), port.toRawUTF8()))
    {
        if (auto** others = jack_port_get_all_connections (probe.get(), found))
        {
            for (auto** other = others; *other != nullptr; ++other)
                names.add (*other);

            jack_free (others);
        }
    }

    names.sort (false);
    return names;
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
