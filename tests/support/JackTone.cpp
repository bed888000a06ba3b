/*
 * Plays a sine into one port through a JACK client of its own. The constructor derives the steps
 * per frame from the server's rate and sets both callbacks before it activates the client, since
 * the process thread may use the object from then on. The client is kept only once the connection
 * stands too. While it plays, the process callback alone moves the phase and the current peak; a
 * new level reaches it through an atomic target.
 */
#include "JackTone.h"

#include <jack/jack.h>

#include <unistd.h>

#include <cmath>

JackTone::JackTone (const JackServer& server, const juce::String& destination, double frequency, float peakIn)
    : peak (peakIn), targetPeak (peakIn)
{
    if (! server.isRunning())
    {
        problem = server.getProblem();
        return;
    }

    const auto name = "kt-tone-" + juce::String (getpid());
    jack_status_t status {};
    auto* c = jack_client_open (name.toRawUTF8(), (jack_options_t) (JackNoStartServer | JackServerName), &status,
                                server.getName().toRawUTF8());

    if (c == nullptr)
    {
        problem = "the tone could not open a client on " + server.getName();
        return;
    }

    const auto rate = (double) jack_get_sample_rate (c);
    phasePerFrame = juce::MathConstants<double>::twoPi * frequency / rate;
    steepest = steepestStepAt (peak);
    // At 48000 Hz this is about 0.00021 a frame, so going from 0 to 1 takes 4800 frames.
    glidePerFrame = (float) (10.0 / rate);
    port = jack_port_register (c, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (c, process, this);
    jack_on_shutdown (c, [] (void* self) { static_cast<JackTone*> (self)->serverGone.store (true); }, this);

    if (port == nullptr || jack_activate (c) != 0
        || jack_connect (c, jack_port_name (static_cast<jack_port_t*> (port)), destination.toRawUTF8()) != 0)
    {
        jack_client_close (c);
        problem = "the tone could not be played into " + destination;
        return;
    }

    client = c;
}

JackTone::~JackTone()
{
    // As the listener: a client whose server went away is not called again.
    if (client != nullptr && ! serverGone.load())
        jack_client_close (static_cast<jack_client_t*> (client));
}

float JackTone::steepestStepAt (float level) const noexcept
{
    // Two samples d apart in phase differ by at most 2 sin(d/2) times the level: 1000 Hz at 48000
    // Hz and level 0.5 gives about 0.065.
    return (float) (2.0 * level * std::sin (phasePerFrame / 2.0));
}

int JackTone::process (unsigned int numFrames, void* self)
{
    auto& tone = *static_cast<JackTone*> (self);
    auto* out = static_cast<float*> (jack_port_get_buffer (static_cast<jack_port_t*> (tone.port), numFrames));

    const auto target = tone.targetPeak.load (std::memory_order_relaxed);

    for (unsigned int n = 0; n < numFrames; ++n)
    {
        // The clamp lands the peak exactly on the target; without it the level could step back and
        // forth around it.
        if (tone.peak != target)
            tone.peak = tone.peak < target ? juce::jmin (target, tone.peak + tone.glidePerFrame)
                                           : juce::jmax (target, tone.peak - tone.glidePerFrame);

        out[n] = tone.peak * (float) std::sin (tone.phase);
        tone.phase = std::fmod (tone.phase + tone.phasePerFrame, juce::MathConstants<double>::twoPi);
    }

    return 0;
}
