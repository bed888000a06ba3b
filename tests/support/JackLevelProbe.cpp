#include "JackLevelProbe.h"

#include <jack/jack.h>

#include <cmath>
#include <unistd.h>

JackLevelProbe::JackLevelProbe()
{
    // Named after the process: clients of one name on servers side by side
    // take each other's socket.
    const auto name = "kt-level-" + juce::String (getpid());
    jack_status_t status {};
    client = jack_client_open (name.toRawUTF8(), JackNoStartServer, &status);

    if (client == nullptr)
        return;

    input = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    jack_on_shutdown (client, [] (void* probe) { static_cast<JackLevelProbe*> (probe)->serverGone.store (true); }, this);

    if (input == nullptr || jack_set_process_callback (client, process, this) != 0 || jack_activate (client) != 0)
    {
        jack_client_close (client);
        client = nullptr;
    }
}

JackLevelProbe::~JackLevelProbe()
{
    // A client whose server went away must not be called again (the library
    // crashes in it): its little memory is left, as the framework leaves its
    // own device's client.
    if (client != nullptr && ! serverGone.load())
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

bool JackLevelProbe::listenTo (const juce::String& sourcePort)
{
    return client != nullptr && jack_connect (client, sourcePort.toRawUTF8(), jack_port_name (input)) == 0;
}

int JackLevelProbe::process (unsigned int numFrames, void* arg)
{
    auto& probe = *static_cast<JackLevelProbe*> (arg);
    const auto* samples = static_cast<const float*> (jack_port_get_buffer (probe.input, numFrames));
    auto loudest = probe.peak.load();

    for (unsigned int i = 0; i < numFrames; ++i)
        loudest = std::fmax (loudest, std::fabs (samples[i]));

    probe.peak.store (loudest);
    return 0;
}
