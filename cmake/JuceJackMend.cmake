# The JACK client library names a client's notification socket after the
# client's name and the user alone, not after the server. Two programs of one
# user whose clients have the same name on two different servers take each
# other's socket, and one of the two fails to open its client now and then
# (the framework's device client, and its device scan's client "JuceJackDummy"
# in every program built with it). The mend lets the environment variable
# KESTRUM_JACK_CLIENT_NAME name the program's client (default "Kestrum") and
# names the scan's client after it, so a program run beside another one on
# another server can be given a name of its own.
set(kestrum_jack_name_old [=[#ifndef JUCE_JACK_CLIENT_NAME
 #ifdef JucePlugin_Name
  #define JUCE_JACK_CLIENT_NAME JucePlugin_Name
 #else
  #define JUCE_JACK_CLIENT_NAME "JUCEJack"
 #endif
#endif
]=])
string(CONCAT kestrum_jack_name_new "${kestrum_jack_name_old}" [=[
// The client's name: KESTRUM_JACK_CLIENT_NAME when it is set, read at every
// open so that each open takes the name its server was started with.
static String getJackClientName()
{
    const auto chosen = SystemStats::getEnvironmentVariable ("KESTRUM_JACK_CLIENT_NAME", {}).trim();
    return chosen.isNotEmpty() ? chosen : String (JUCE_JACK_CLIENT_NAME);
}
]=])

set(kestrum_jack_open_old [=[jack_client_open (JUCE_JACK_CLIENT_NAME, JackNoStartServer]=])
set(kestrum_jack_open_new [=[jack_client_open (getJackClientName().toRawUTF8(), JackNoStartServer]=])
set(kestrum_jack_own_old [=[i.getClientName() != (JUCE_JACK_CLIENT_NAME)]=])
set(kestrum_jack_own_new [=[i.getClientName() != getJackClientName()]=])
set(kestrum_jack_scan_old [=[jack_client_open ("JuceJackDummy", JackNoStartServer]=])
set(kestrum_jack_scan_new [=[jack_client_open ((getJackClientName() + "-scan").toRawUTF8(), JackNoStartServer]=])

# The JACK client's threads (its process thread, where the program's audio
# work runs, and the client library's own threads that call into the program)
# carry a name of their own ("JACK client"), so that a look at the program's
# threads (a profiler, top, the idle-cost measurement) tells them from the rest
# of the program. The framework sets no thread-start callback; the library calls
# it once as each such thread starts, before the first block.
set(kestrum_jack_initdecl_old [=[JUCE_DECL_JACK_FUNCTION (int, jack_set_process_callback, (jack_client_t* client, JackProcessCallback process_callback, void* arg), (client, process_callback, arg))
]=])
string(CONCAT kestrum_jack_initdecl_new "${kestrum_jack_initdecl_old}" [=[JUCE_DECL_JACK_FUNCTION (int, jack_set_thread_init_callback, (jack_client_t* client, JackThreadInitCallback thread_init_callback, void* arg), (client, thread_init_callback, arg))
]=])
set(kestrum_jack_initset_old [=[        juce::jack_set_process_callback (client, processCallback, this);
        juce::jack_set_port_connect_callback (client, portConnectCallback, this);]=])
set(kestrum_jack_initset_new [=[        juce::jack_set_thread_init_callback (client, threadInitCallback, this);
        juce::jack_set_process_callback (client, processCallback, this);
        juce::jack_set_port_connect_callback (client, portConnectCallback, this);]=])
set(kestrum_jack_initname_old [=[        JUCE_JACK_LOG ("JackAudioIODevice::initialise");
]=])
string(CONCAT kestrum_jack_initname_new "${kestrum_jack_initname_old}" [=[        pthread_setname_np (pthread_self(), "JACK client");
]=])

kestrum_mend_juce_file(juce_audio_devices native/juce_linux_JackAudio.cpp
    kestrum_jack_name_old kestrum_jack_name_new
    kestrum_jack_open_old kestrum_jack_open_new
    kestrum_jack_own_old kestrum_jack_own_new
    kestrum_jack_scan_old kestrum_jack_scan_new
    kestrum_jack_initdecl_old kestrum_jack_initdecl_new
    kestrum_jack_initset_old kestrum_jack_initset_new
    kestrum_jack_initname_old kestrum_jack_initname_new)
