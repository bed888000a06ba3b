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

kestrum_mend_juce_file(juce_audio_devices native/juce_linux_JackAudio.cpp
    kestrum_jack_name_old kestrum_jack_name_new
    kestrum_jack_open_old kestrum_jack_open_new
    kestrum_jack_own_old kestrum_jack_own_new
    kestrum_jack_scan_old kestrum_jack_scan_new)
