#pragma once

#include "ControlFixtures.h"
#include "control/osc/OSCcontroller.h"
#include "support/MissingDependency.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// liblo's command-line tools on loopback: oscsend as a client that drives the
// program, oscdump as the host that receives its messages.
namespace osctools
{
inline bool haveLiblo()
{
    return juce::File ("/usr/bin/oscsend").existsAsFile() && juce::File ("/usr/bin/oscdump").existsAsFile();
}

// oscsend 127.0.0.1 port address [types values...]. Run by the shell, each
// word quoted: juce::ChildProcess leaves empty words out, and an empty string
// is a value a client sends as well.
inline void oscsend (int port, const juce::StringArray& addressAndArguments)
{
    juce::StringArray words { "oscsend", "127.0.0.1", juce::String (port) };
    words.addArray (addressAndArguments);
    juce::String line ("exec");

    for (const auto& word : words)
        line << " '" << word.replace ("'", "'\\''") << "'";

    juce::ChildProcess sender;
    ASSERT_TRUE (sender.start (juce::StringArray { "/bin/sh", "-c", line }));
    sender.waitForProcessToFinish (10000);
}

// A loopback UDP port that nobody holds now, at or after `from`: oscdump
// must be able to bind it, and tests running beside this one take ports too.
inline int freeUdpPort (int from)
{
    for (int port = from; port < from + 200; ++port)
    {
        const int probe = ::socket (AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        const bool bound = probe >= 0 && ::bind (probe, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;

        if (probe >= 0)
            ::close (probe);

        if (bound)
            return port;
    }

    return from;
}

// Opens the controller's input on some free port and returns it (0 when none
// could be had): the controller refuses one that something else holds.
inline int connectToSomeFreePort (OSCcontroller& controller)
{
    for (int candidate = 50000 + juce::Random::getSystemRandom().nextInt (2000); candidate < 53000; ++candidate)
    {
        controller.setReceivePort (candidate);

        if (controller.isReceiverConnected())
            return candidate;
    }

    return 0;
}

// oscdump on a loopback port, its lines collected in a file.
struct OscDump
{
    explicit OscDump (int port)
    {
        process.start (juce::StringArray { "sh", "-c", "exec oscdump -L " + juce::String (port) + " > " + output.getFile().getFullPathName().quoted() });
    }

    ~OscDump() { process.kill(); }

    juce::StringArray lines() const
    {
        return juce::StringArray::fromLines (output.getFile().loadFileAsString().trim());
    }

    // Repeats send until oscdump shows text: it needs a moment to listen.
    bool waitFor (const juce::String& text, const std::function<void()>& send)
    {
        return pumpMessagesUntil ([&] {
            send();
            juce::Thread::sleep (5);
            return output.getFile().loadFileAsString().contains (text);
        }, 5000);
    }

    // Waits until oscdump has shown text at least once, without sending.
    bool waitFor (const juce::String& text)
    {
        return waitFor (text, [] {});
    }

    juce::TemporaryFile output;
    juce::ChildProcess process;
};
} // namespace osctools
