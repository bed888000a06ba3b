/*
 * Listens on the test's JACK server to two ports of the program and measures what arrives. The
 * constructor opens the client, registers its inputs, activates it and connects the sources; if
 * one of these steps fails, the client stays null and a problem text is kept. From activation on,
 * JACK calls process() for each block, which publishes peaks, rising crossings, quiet blocks and
 * recorded frames through atomics that the test reads. forget() clears the measurements, while a
 * recording and the xrun count go on untouched.
 */
#include "JackListener.h"

#include <jack/jack.h>

#include <unistd.h>

#include <algorithm>

// The buffer gets at least one frame even without a capacity, while recordCapacity stays 0, which
// makes process() copy nothing.
JackListener::JackListener (const JackServer& server, juce::StringArray sources, int capacity)
    : recordings (numInputs, juce::jmax (1, capacity)), recordCapacity (juce::jmax (0, capacity))
{
    recordings.clear();

    for (int i = 0; i < numInputs; ++i)
        recordPointers[(size_t) i] = recordings.getWritePointer (i);

    if (! server.isRunning())
    {
        problem = server.getProblem();
        return;
    }

    if (sources.isEmpty())
        sources = { server.getClientName() + ":out_1", server.getClientName() + ":out_2" };

    // Named after the process and the listener: a client name shared by two
    // servers side by side takes the other's socket.
    static std::atomic<int> made { 0 };
    const auto name = "kt-listen-" + juce::String (getpid()) + "-" + juce::String (++made);
    jack_status_t status {};
    // JackServerName makes the library read the extra name argument, so the client joins this
    // server and not the default one; JackNoStartServer lets the call fail rather than launch a
    // server.
    auto* c = jack_client_open (name.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                server.getName().toRawUTF8());

    if (c == nullptr)
    {
        problem = "the listener could not open a client on " + server.getName();
        return;
    }

    for (int i = 0; i < numInputs; ++i)
        ports[(size_t) i] = jack_port_register (c, ("in_" + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    // JACK takes callbacks only while the client is inactive. Once activated, process() can run
    // before this constructor returns, so the ports and record pointers must be set by then.
    jack_set_process_callback (c, process, this);
    jack_on_shutdown (c, [] (void* self) { static_cast<JackListener*> (self)->serverGone.store (true); }, this);
    jack_set_xrun_callback (c, countXrun, this);

    if (jack_activate (c) != 0)
    {
        jack_client_close (c);
        problem = "the listener could not be activated";
        return;
    }

    client = c;
    sampleRate = (double) jack_get_sample_rate (c);

    // Ports can be connected only after activation. With a single source the second input stays
    // unconnected and hears silence; sources past the second are ignored.
    for (int i = 0; i < numInputs && i < sources.size(); ++i)
    {
        const auto* mine = jack_port_name (static_cast<jack_port_t*> (ports[(size_t) i]));

        if (jack_connect (c, sources[i].toRawUTF8(), mine) != 0)
            problem = "the listener could not connect " + sources[i];
    }

    // One failed connection gives up the whole listener, and the null client keeps the destructor
    // from closing it again.
    if (problem.isNotEmpty())
    {
        jack_client_close (c);
        client = nullptr;
    }
}

JackListener::~JackListener()
{
    // A client whose server went away must not be called again (the library
    // crashes in it): its little memory is left, as the framework leaves its
    // own device's client.
    if (client != nullptr && ! serverGone.load())
        jack_client_close (static_cast<jack_client_t*> (client));
}

int JackListener::countXrun (void* self)
{
    ++static_cast<JackListener*> (self)->xrunCount;
    return 0;
}

int JackListener::process (unsigned int numFrames, void* self)
{
    auto& listener = *static_cast<JackListener*> (self);
    bool quiet = true;

    // The count starts again before the request goes, so that no one
    // sees the last recording's count as this one's.
    if (listener.recordRequested.load())
    {
        listener.recorded.store (0);
        listener.recording.store (true);
        listener.recordRequested.store (false);
    }

    const auto recordAt = listener.recorded.load();
    // With a capacity of 1000 and blocks of 256, three blocks fit whole, the fourth gives min(256,
    // 1000 - 768) = 232 frames, and later ones 0.
    const auto toRecord = listener.recording.load() ? juce::jmin ((int) numFrames, listener.recordCapacity - recordAt) : 0;

    for (int i = 0; i < numInputs; ++i)
    {
        const auto* samples = static_cast<const float*> (jack_port_get_buffer (static_cast<jack_port_t*> (listener.ports[(size_t) i]), numFrames));
        float peak = 0.0f;
        auto& last = listener.lastSample[(size_t) i];
        int rising = 0;

        for (unsigned int n = 0; n < numFrames; ++n)
        {
            peak = juce::jmax (peak, std::abs (samples[n]));
            // A step from zero or below to above zero counts, so -0.2, 0, 0.3 is one crossing. The
            // last sample is kept between blocks, so a crossing at their border counts too.
            rising += last <= 0.0f && samples[n] > 0.0f ? 1 : 0;
            last = samples[n];
        }

        listener.risingCrossings[(size_t) i] += rising;

        if (toRecord > 0)
            std::copy (samples, samples + toRecord, listener.recordPointers[(size_t) i] + recordAt);

        if (peak > listener.loudest[(size_t) i].load())
            listener.loudest[(size_t) i].store (peak);

        quiet = quiet && peak <= quietLevel;
    }

    listener.framesHeard += numFrames;

    if (toRecord > 0)
        listener.recorded.store (recordAt + toRecord);

    // One input above the level is enough to restart the count.
    if (quiet)
        ++listener.quietBlocks;
    else
        listener.quietBlocks.store (0);

    return 0;
}

bool JackListener::heard (int input, float level) const noexcept
{
    return juce::isPositiveAndBelow (input, numInputs) && loudest[(size_t) input].load() > level;
}

double JackListener::heardFrequency (int input) const noexcept
{
    const auto frames = framesHeard.load();

    if (! juce::isPositiveAndBelow (input, numInputs) || frames <= 0)
        return 0.0;

    // For example, 440 crossings in 24000 frames at 48000 Hz give 440 * 48000 / 24000 = 880 Hz.
    return risingCrossings[(size_t) input].load() * sampleRate / (double) frames;
}

void JackListener::forget() noexcept
{
    for (auto& l : loudest)
        l.store (0.0f);

    for (auto& c : risingCrossings)
        c.store (0);

    framesHeard.store (0);

    quietBlocks.store (0);
}
