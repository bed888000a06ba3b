#pragma once

#include "support/MissingDependency.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <string>
#include <vector>

// A private JACK server with the dummy backend (48 kHz, 256 samples, two in and
// two out), started for one test binary and stopped with it. The server gets a
// name no other live server has (from a small pool of the tests' own, each
// claimed by a lock file in /tmp so that tests starting side by side never
// take the same one; when every name is taken it waits for one to come free),
// which becomes the default server of this process, so the tests never meet a
// user's server and libjack never starts one of its own. The program's JACK
// client takes a name of the server's own as well (KESTRUM_JACK_CLIENT_NAME),
// so tests with servers run side by side.
//
// With `realtime` the server runs real-time, as scripts/run.sh starts it where
// the system allows: its clients' process threads then run SCHED_FIFO. A
// real-time server that does not come up is started again without.
class JackServer
{
public:
    explicit JackServer (bool realtime = false);
    ~JackServer();

    bool isRunning() const noexcept { return running; }

    // Ends the server now, as a sound device goes away under its clients.
    void stop();

    // Ends the server but keeps its name, and starts it again under that
    // name, as a sound server restarted under running clients; startAgain
    // answers true once the server answers again.
    void stopForAWhile();
    bool startAgain();
    const juce::String& getName() const noexcept { return name; }
    // The server's process while it runs (-1 otherwise), for a test that
    // stops it (SIGSTOP) as a server that no longer answers.
    pid_t getPid() const noexcept { return pid; }
    // The name of the program's JACK client on this server, before its ports'
    // names ("<client>:out_1"); the program and its test both take it.
    const juce::String& getClientName() const noexcept { return clientName; }

    // Connects two ports of this server (for example a client's output back
    // into its own input); true when jack_connect succeeded.
    bool connect (const juce::String& sourcePort, const juce::String& destinationPort) const;

    // The names of the server's ports; none when it does not answer.
    juce::StringArray listPorts() const;

    // The full names of the ports connected to that port, sorted.
    juce::StringArray connectionsOf (const juce::String& port) const;

    // Servers started from now on (in this process) run synchronously: each
    // cycle waits for every client to finish, up to the client timeout,
    // instead of going on without a late one. A client of the test then
    // records exactly what the program played, also on a machine too loaded
    // to keep time, where a late cycle would otherwise reach it cut or twice.
    static void startSynchronous (bool);

    // Audio settings, as the data module stores them, that open JUCE's JACK
    // device on the default server.
    static std::unique_ptr<juce::XmlElement> makeAudioSettings (int bufferSize = 256);

    // Why the server is not running, for a test's skip message.
    const juce::String& getProblem() const noexcept { return problem; }

private:
    void endServer();

    std::vector<std::string> serverArgs;
    juce::String name;
    juce::String clientName { "Kestrum" };
    juce::String problem;
    pid_t pid = -1;
    int nameLock = -1; // the claim on the name, held while the server runs
    int serversLock = -1; // held shared until the server is gone
    bool running = false;
};
