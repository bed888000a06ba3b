#pragma once

#include "ControlFixtures.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <functional>

// liblo's command-line tools on loopback: oscsend as a client that drives the
// program, oscdump as the host that receives its messages.
namespace osctools
{
inline bool haveLiblo()
{
    return juce::File ("/usr/bin/oscsend").existsAsFile() && juce::File ("/usr/bin/oscdump").existsAsFile();
}

// oscsend 127.0.0.1 port address [types values...]
inline void oscsend (int port, const juce::StringArray& addressAndArguments)
{
    juce::StringArray command { "oscsend", "127.0.0.1", juce::String (port) };
    command.addArray (addressAndArguments);
    juce::ChildProcess sender;
    ASSERT_TRUE (sender.start (command));
    sender.waitForProcessToFinish (10000);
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
