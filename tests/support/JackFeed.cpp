#include "JackFeed.h"

#include <unistd.h>

JackFeed::JackFeed (const JackServer& server, const juce::String& destination)
{
    if (! server.isRunning())
    {
        problem = server.getProblem();
        return;
    }

    // Named after the test's process: the client library names a client's
    // socket after its name and the user alone, so a fixed name shared by
    // tests on two servers side by side takes the other's socket. The tool
    // finds the test's server as the test's process does (JACK_DEFAULT_SERVER).
    const auto name = "kt-feed-" + juce::String (getpid());

    if (! process.start (juce::StringArray { "jack_metro", "--name", name, "--bpm", "120", "--frequency", "1000" }, 0))
    {
        problem = "jack_metro could not be started (is jackd2 installed?)";
        return;
    }

    // Its port comes once the client is there, and takes a connection once
    // the client is active.
    const auto findPort = [&]
    {
        for (const auto& p : server.listPorts())
            if (p.startsWith (name + ":"))
                return p;

        return juce::String();
    };

    for (int i = 0; i < 250 && portName.isEmpty() && process.isRunning(); ++i)
    {
        if (const auto port = findPort(); port.isNotEmpty() && server.connect (port, destination))
            portName = port;
        else
            juce::Thread::sleep (20);
    }

    if (portName.isEmpty())
        problem = "jack_metro did not come up on " + server.getName() + " or could not be connected to " + destination;
}

JackFeed::~JackFeed()
{
    process.kill();
}
