#pragma once

#include "support/JackServer.h"

// Another program on the test's JACK server feeding the program's inputs: the
// server's metronome client (jack_metro) run as a process of its own, its
// output connected into the given port. A process apart, as such a program
// is: a second client opened inside the test's process made the framework's
// device scan there fail to open its client.
class JackFeed
{
public:
    JackFeed (const JackServer&, const juce::String& destination);
    ~JackFeed();

    bool isFeeding() const noexcept { return portName.isNotEmpty(); }
    const juce::String& getProblem() const noexcept { return problem; }
    // "kt-feed-<pid>:…"
    const juce::String& getPortName() const noexcept { return portName; }

private:
    juce::ChildProcess process;
    juce::String portName, problem;

    JUCE_DECLARE_NON_COPYABLE (JackFeed)
};
