#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

struct _jack_client;
struct _jack_port;

// A JACK client of the test's own on the default server (the test's
// JackServer): one input port that a program's output is connected to, and
// the loudest sample it heard since asked last. What the program plays is
// measured outside it, where a listener would hear it.
class JackLevelProbe
{
public:
    JackLevelProbe();
    ~JackLevelProbe();

    bool isConnected() const noexcept { return client != nullptr; }

    // Connects the port (for example "Kestrum-3:out_1") to the probe's input.
    bool listenTo (const juce::String& sourcePort);

    // Whether the server it is on went away (a client of a server gone hears
    // nothing again).
    bool isServerGone() const noexcept { return serverGone.load(); }

    // The loudest absolute sample since the last reset, and a fresh start.
    float getPeak() const noexcept { return peak.load(); }
    void resetPeak() noexcept { peak.store (0.0f); }

private:
    static int process (unsigned int numFrames, void* probe);

    _jack_client* client = nullptr;
    _jack_port* input = nullptr;
    std::atomic<float> peak { 0.0f };
    std::atomic<bool> serverGone { false }; // set on the client library's thread

    JUCE_DECLARE_NON_COPYABLE (JackLevelProbe)
};
