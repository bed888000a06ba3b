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

# Taking a client off the graph (jack_deactivate, which every reopen of the
# device does, or closing the client, which a change of device or a device
# taken back does) cuts every connection of its ports, those other programs
# made too: a recorder or a broadcast feed connected to the program's outputs
# lost its signal silently at every project opened. The device keeps, by port
# name ("out_1"), what its ports are connected to (looked at again at each
# connection change, on the message thread, and as it goes off the graph), and
# the next device opened puts back each such connection whose other end is
# there, also after devices without that port (no input device chosen, for
# a while). The connection of a port to the device's own channel of its number
# ("system:playback_1" for out_1) is neither kept nor put back: it follows the
# channels chosen, as the framework makes it, and a device chosen in place of
# another takes none of the other's.
set(kestrum_jack_conndecl_old [=[JUCE_DECL_VOID_JACK_FUNCTION (jack_free, (void* ptr), (ptr))
]=])
string(CONCAT kestrum_jack_conndecl_new "${kestrum_jack_conndecl_old}" [=[JUCE_DECL_JACK_FUNCTION (const char**, jack_port_get_connections, (const jack_port_t* port), (port))
JUCE_DECL_JACK_FUNCTION (const char*, jack_port_short_name, (const jack_port_t* port), (port))
]=])
set(kestrum_jack_connkeep_old [=[            const auto result = juce::jack_deactivate (client);]=])
set(kestrum_jack_connkeep_new [=[            keepConnections();
            const auto result = juce::jack_deactivate (client);]=])
set(kestrum_jack_connback_old [=[        updateActivePorts();

        return lastError;]=])
set(kestrum_jack_connback_new [=[        restoreKeptConnections();
        updateActivePorts();

        return lastError;]=])
set(kestrum_jack_connlook_old [=[    void updateActivePorts()
    {
]=])
set(kestrum_jack_connlook_new [=[    // Port name ("out_1") -> the full names of the ports other than the
    // device's own channel it was connected to, across the devices the program
    // opens one after the other. Used on the message thread only.
    static std::map<String, StringArray>& keptConnections()
    {
        static std::map<String, StringArray> kept;
        return kept;
    }

    // The full name of the device's channel a port of that number is
    // connected to by the channels chosen ("system:playback_1" for out_1),
    // one for each port of the side.
    StringArray getOwnChannels (bool isInput) const
    {
        const auto& deviceName = isInput ? inputName : outputName;
        auto names = getChannelNames (deviceName, ! isInput);

        for (auto& name : names)
            name = deviceName + ":" + name;

        return names;
    }

    // What the open device's ports are connected to now; nothing while the
    // client is off the graph (its ports have no connections then) or gone.
    // A port the device has not (the inputs while "<< none >>" is the input
    // device, or channels another device lacks) keeps what it had, for the
    // device that has it again.
    void keepConnections()
    {
        if (client == nullptr || ! deviceIsOpen)
            return;

        auto& kept = keptConnections();

        for (const auto isInput : { true, false })
        {
            const auto& ports = isInput ? inputPorts : outputPorts;
            const auto ownChannels = getOwnChannels (isInput);

            for (int i = 0; i < ports.size(); ++i)
            {
                StringArray others;

                if (auto** names = juce::jack_port_get_connections (ports[i]))
                {
                    for (auto** name = names; *name != nullptr; ++name)
                        if (const auto other = String (CharPointer_UTF8 (*name)); other != ownChannels[i])
                            others.add (other);

                    juce::jack_free (names);
                }

                kept[CharPointer_UTF8 (juce::jack_port_short_name (ports[i]))] = others;
            }
        }
    }

    void restoreKeptConnections()
    {
        for (const auto isInput : { true, false })
        {
            const auto& ports = isInput ? inputPorts : outputPorts;
            const auto ownChannels = getOwnChannels (isInput);

            for (int i = 0; i < ports.size(); ++i)
            {
                const auto found = keptConnections().find (CharPointer_UTF8 (juce::jack_port_short_name (ports[i])));

                if (found == keptConnections().end())
                    continue;

                const String own (CharPointer_UTF8 (juce::jack_port_name (ports[i])));

                for (const auto& other : found->second)
                {
                    if (other == ownChannels[i]
                        || juce::jack_port_by_name (client, other.toRawUTF8()) == nullptr
                        || juce::jack_port_connected_to (ports[i], other.toRawUTF8()))
                        continue;

                    const auto error = isInput ? juce::jack_connect (client, other.toRawUTF8(), own.toRawUTF8())
                                               : juce::jack_connect (client, own.toRawUTF8(), other.toRawUTF8());

                    if (error != 0)
                        JUCE_JACK_LOG ("Cannot connect " + own + " to " + other + " again, error " + String (error));
                }
            }
        }
    }

    void updateActivePorts()
    {
        keepConnections();

]=])

kestrum_mend_juce_file(juce_audio_devices native/juce_linux_JackAudio.cpp
    kestrum_jack_conndecl_old kestrum_jack_conndecl_new
    kestrum_jack_connkeep_old kestrum_jack_connkeep_new
    kestrum_jack_connback_old kestrum_jack_connback_new
    kestrum_jack_connlook_old kestrum_jack_connlook_new)

# The server's buffer size (or sample rate) changed under a running program
# (a JACK control panel, or a sound server that runs JACK programs, asked for
# more or less latency) was never told: the framework registers no callback
# for it, and the blocks that came were longer than those the engine was
# prepared for, which nothing checked; the output broke at every prepared
# block's end. The device now follows the server: told by the client library
# (on its own thread, while the server waits for the answer, so nothing is
# done there but asking the message thread), it restarts its callback on the
# message thread, which prepares the engine again for the new size and has
# the device manager announce it. The library also calls the sample rate's
# callback at once as open() registers it, on the message thread, before the
# client is on the graph: the follow is always posted, never run there, since
# run there it found no connection yet and told the device manager, in the
# middle of its open, that the device had no active channels. Until then,
# and whenever a block is longer than the size the callback was started with,
# the block is handed over in pieces no longer than that size.
#
# The program may also set the server's size: the device offers the sizes a
# JACK server takes, and a size asked for that differs from the one the
# program runs at is asked of the server at the next open. The size the
# program was started with (its saved settings) is not: the server decides
# it, for every program on it, unless the user chooses another.
set(kestrum_jack_sizedecl_old [=[JUCE_DECL_JACK_FUNCTION (const char*, jack_port_short_name, (const jack_port_t* port), (port))
]=])
string(CONCAT kestrum_jack_sizedecl_new "${kestrum_jack_sizedecl_old}" [=[JUCE_DECL_JACK_FUNCTION (int, jack_set_buffer_size_callback, (jack_client_t* client, JackBufferSizeCallback bufsize_callback, void* arg), (client, bufsize_callback, arg))
JUCE_DECL_JACK_FUNCTION (int, jack_set_sample_rate_callback, (jack_client_t* client, JackSampleRateCallback srate_callback, void* arg), (client, srate_callback, arg))
JUCE_DECL_JACK_FUNCTION (int, jack_set_buffer_size, (jack_client_t* client, jack_nframes_t nframes), (client, nframes))

// How often a device of this process followed a format its server changed
// under it: the program tells such a change, which nobody chose in it, from
// one chosen on its device page. Message thread.
int& kestrumJackFormatFollows() noexcept
{
    static int count = 0;
    return count;
}
]=])
set(kestrum_jack_sizeask_old [=[                 double /* sampleRate */, int /* bufferSizeSamples */) override]=])
set(kestrum_jack_sizeask_new [=[                 double /* sampleRate */, int bufferSizeSamples) override]=])
set(kestrum_jack_sizeopen_old [=[        juce::jack_set_xrun_callback (client, xrunCallback, this);
        juce::jack_activate (client);]=])
set(kestrum_jack_sizeopen_new [=[        juce::jack_set_xrun_callback (client, xrunCallback, this);
        juce::jack_set_buffer_size_callback (client, formatCallback, this);
        juce::jack_set_sample_rate_callback (client, formatCallback, this);
        askServerForBufferSize (bufferSizeSamples);
        juce::jack_activate (client);]=])
set(kestrum_jack_sizeclose_old [=[            juce::jack_set_xrun_callback (client, xrunCallback, nullptr);]=])
set(kestrum_jack_sizeclose_new [=[            juce::jack_set_xrun_callback (client, xrunCallback, nullptr);
            juce::jack_set_buffer_size_callback (client, formatCallback, nullptr);
            juce::jack_set_sample_rate_callback (client, formatCallback, nullptr);]=])
set(kestrum_jack_sizelist_old [=[        if (client != nullptr)
            sizes.add (static_cast<int> (juce::jack_get_buffer_size (client)));

        return sizes;]=])
set(kestrum_jack_sizelist_new [=[        if (client != nullptr)
        {
            // The sizes a JACK server takes (powers of two), and the one it
            // runs at whatever that is.
            for (int size = 16; size <= 4096; size *= 2)
                sizes.add (size);

            sizes.addIfNotAlreadyThere (static_cast<int> (juce::jack_get_buffer_size (client)));
            sizes.sort();
        }

        return sizes;]=])
set(kestrum_jack_sizestart_old [=[        if (deviceIsOpen && newCallback != callback)
        {
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);

            AudioIODeviceCallback* const oldCallback = callback;

            {
                const ScopedLock sl (callbackLock);
                callback = newCallback;
            }]=])
set(kestrum_jack_sizestart_new [=[        if (deviceIsOpen && newCallback != callback)
        {
            // The size the callback is prepared for: the smaller of those
            // before and after it was prepared, should the server change it
            // meanwhile (its follow comes next then).
            const auto sizeBefore = getCurrentBufferSizeSamples();
            const auto rateBefore = getCurrentSampleRate();

            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);

            AudioIODeviceCallback* const oldCallback = callback;

            {
                const ScopedLock sl (callbackLock);
                callback = newCallback;
                preparedBlockSize = jmin (sizeBefore, getCurrentBufferSizeSamples());
                preparedSampleRate = rateBefore;
            }

            if (newCallback != nullptr)
                sizeTheProgramRunsAt() = preparedBlockSize;]=])
set(kestrum_jack_sizeprocess_old [=[            if ((numActiveInChans + numActiveOutChans) > 0)
                callback->audioDeviceIOCallbackWithContext (inChans.getData(),
                                                            numActiveInChans,
                                                            outChans,
                                                            numActiveOutChans,
                                                            numSamples,
                                                            {});]=])
set(kestrum_jack_sizeprocess_new [=[            if ((numActiveInChans + numActiveOutChans) > 0)
            {
                const auto limit = preparedBlockSize;

                if (limit <= 0 || numSamples <= limit)
                {
                    callback->audioDeviceIOCallbackWithContext (inChans.getData(),
                                                                numActiveInChans,
                                                                outChans,
                                                                numActiveOutChans,
                                                                numSamples,
                                                                {});
                }
                else
                {
                    for (int done = 0; done < numSamples; done += limit)
                    {
                        for (int i = 0; i < numActiveInChans; ++i)
                            inPieces[i] = inChans[i] + done;

                        for (int i = 0; i < numActiveOutChans; ++i)
                            outPieces[i] = outChans[i] + done;

                        callback->audioDeviceIOCallbackWithContext (inPieces.getData(),
                                                                    numActiveInChans,
                                                                    outPieces,
                                                                    numActiveOutChans,
                                                                    jmin (limit, numSamples - done),
                                                                    {});
                    }
                }
            }]=])
set(kestrum_jack_sizealloc_old [=[            inChans.calloc (totalNumberOfInputChannels + 2);
            outChans.calloc (totalNumberOfOutputChannels + 2);]=])
set(kestrum_jack_sizealloc_new [=[            inChans.calloc (totalNumberOfInputChannels + 2);
            outChans.calloc (totalNumberOfOutputChannels + 2);
            inPieces.calloc (totalNumberOfInputChannels + 2);
            outPieces.calloc (totalNumberOfOutputChannels + 2);]=])
set(kestrum_jack_sizemembers_old [=[    HeapBlock<float*> inChans, outChans;]=])
set(kestrum_jack_sizemembers_new [=[    HeapBlock<float*> inChans, outChans;
    // A block longer than the prepared size, in pieces (process thread).
    HeapBlock<float*> inPieces, outPieces;
    // What the callback in place was prepared for: written on the message
    // thread under callbackLock together with the callback, read by the
    // process thread under it.
    int preparedBlockSize = 0;
    double preparedSampleRate = 0.0;]=])
set(kestrum_jack_sizedispatch_old [=[        void handleAsyncUpdate() override { ref.updateActivePorts(); }]=])
set(kestrum_jack_sizedispatch_new [=[        void handleAsyncUpdate() override
        {
            ref.followServerFormat();
            ref.updateActivePorts();
        }]=])
set(kestrum_jack_sizelater_old [=[        void updateActivePorts()
        {
            if (MessageManager::getInstance()->isThisTheMessageThread())
                handleAsyncUpdate();
            else
                triggerAsyncUpdate();
        }
]=])
string(CONCAT kestrum_jack_sizelater_new "${kestrum_jack_sizelater_old}" [=[
        // Posted whatever the thread: for a call the client library makes on
        // the thread of the function that registered it.
        void updateActivePortsLater()
        {
            triggerAsyncUpdate();
        }
]=])
set(kestrum_jack_sizefollow_old [=[    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)]=])
set(kestrum_jack_sizefollow_new [=[    // The buffer size the program's callback ran at last, across the devices
    // it opens one after the other: a size asked for at an open that differs
    // from it is the user's choice. Message thread.
    static int& sizeTheProgramRunsAt()
    {
        static int size = 0;
        return size;
    }

    void askServerForBufferSize (int wanted)
    {
        const auto running = sizeTheProgramRunsAt();

        if (wanted <= 0 || running <= 0 || wanted == running || wanted == getCurrentBufferSizeSamples())
            return;

        if (juce::jack_set_buffer_size (client, static_cast<jack_nframes_t> (wanted)) != 0)
            JUCE_JACK_LOG ("The JACK server refused the buffer size " + String (wanted));
    }

    // Called by the client library on its own thread, while the server waits,
    // and also at once on the thread that registers it (the sample rate's, in
    // open() before the client is active): the follow runs later on the
    // message thread, never in the middle of an open.
    static int formatCallback (jack_nframes_t, void* arg)
    {
        if (auto* device = static_cast<JackAudioIODevice*> (arg))
            device->mainThreadDispatcher.updateActivePortsLater();

        return 0;
    }

    // The server runs at another size or rate than the callback was prepared
    // for: the callback is started again, so that it is prepared anew and
    // the device manager takes the new setup and announces it.
    void followServerFormat()
    {
        if (! deviceIsOpen || client == nullptr || callback == nullptr)
            return;

        {
            // A server gone stops the device on the client library's thread.
            const ScopedLock sl (callbackLock);

            if (getCurrentBufferSizeSamples() == preparedBlockSize && getCurrentSampleRate() == preparedSampleRate)
                return;
        }

        auto* const running = callback;
        ++kestrumJackFormatFollows();
        stop();
        start (running);
    }

    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* arg)]=])

kestrum_mend_juce_file(juce_audio_devices native/juce_linux_JackAudio.cpp
    kestrum_jack_sizedecl_old kestrum_jack_sizedecl_new
    kestrum_jack_sizeask_old kestrum_jack_sizeask_new
    kestrum_jack_sizeopen_old kestrum_jack_sizeopen_new
    kestrum_jack_sizeclose_old kestrum_jack_sizeclose_new
    kestrum_jack_sizelist_old kestrum_jack_sizelist_new
    kestrum_jack_sizestart_old kestrum_jack_sizestart_new
    kestrum_jack_sizeprocess_old kestrum_jack_sizeprocess_new
    kestrum_jack_sizealloc_old kestrum_jack_sizealloc_new
    kestrum_jack_sizemembers_old kestrum_jack_sizemembers_new
    kestrum_jack_sizedispatch_old kestrum_jack_sizedispatch_new
    kestrum_jack_sizelater_old kestrum_jack_sizelater_new
    kestrum_jack_sizefollow_old kestrum_jack_sizefollow_new)

# A JACK server that no longer answers (stopped, not ended: hung, or held in a
# debugger) holds a client's open in the client library for as long as it
# stays so, and with it the thread that opens: the device scan at start-up
# kept the program at its splash screen for good, deaf to a quit asked by a
# signal. Each open is now made on a thread of its own and waited for at most
# kestrumJackOpenLimitMs; past that it is given up, and the caller gets no
# client, as when no server runs (the program starts without the device and
# its device watch takes it later). The open given up on closes its client by
# itself should it ever come back, and until it has, no other open is tried:
# every one would wait the same way. The program asks
# kestrumJackServerUnanswered() to tell the user why there is no device.
set(kestrum_jack_bound_old [=[    return chosen.isNotEmpty() ? chosen : String (JUCE_JACK_CLIENT_NAME);
}
]=])
string(CONCAT kestrum_jack_bound_new "${kestrum_jack_bound_old}" [=[
// True from an open given up on until it has come back. Written on the thread
// that waits for the open (as it gives up) and on the open's own thread.
static std::atomic<bool>& openGivenUp()
{
    static std::atomic<bool> givenUp { false };
    return givenUp;
}

bool kestrumJackServerUnanswered() noexcept
{
    return openGivenUp().load();
}

static constexpr int kestrumJackOpenLimitMs = 3000;

static jack_client_t* openJackClientWithin (const String& clientName, jack_status_t* status)
{
    if (openGivenUp().load())
    {
        *status = static_cast<jack_status_t> (JackFailure | JackServerFailed);
        return nullptr;
    }

    struct Open
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false, abandoned = false;
        jack_client_t* client = nullptr;
        jack_status_t status {};
    };

    auto open = std::make_shared<Open>();

    try
    {
        std::thread ([open, name = clientName.toStdString()]
        {
            pthread_setname_np (pthread_self(), "JACK open");
            jack_status_t openStatus {};
            auto* client = juce::jack_client_open (name.c_str(), JackNoStartServer, &openStatus);

            std::unique_lock<std::mutex> hold (open->lock);

            if (open->abandoned)
            {
                hold.unlock();

                if (client != nullptr)
                    juce::jack_client_close (client);

                openGivenUp() = false;
                return;
            }

            open->client = client;
            open->status = openStatus;
            open->finished = true;
            open->done.notify_all();
        }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to spare (the system's limit reached): the open is made
        // here, unbounded, as the framework made it.
        return juce::jack_client_open (clientName.toRawUTF8(), JackNoStartServer, status);
    }

    std::unique_lock<std::mutex> hold (open->lock);

    if (! open->done.wait_for (hold, std::chrono::milliseconds (kestrumJackOpenLimitMs), [&open] { return open->finished; }))
    {
        open->abandoned = true;
        openGivenUp() = true;
        *status = static_cast<jack_status_t> (JackFailure | JackServerFailed);
        return nullptr;
    }

    *status = open->status;
    return open->client;
}
]=])
set(kestrum_jack_boundopen_old [=[juce::jack_client_open (getJackClientName().toRawUTF8(), JackNoStartServer, &status)]=])
set(kestrum_jack_boundopen_new [=[openJackClientWithin (getJackClientName(), &status)]=])
set(kestrum_jack_boundscan_old [=[juce::jack_client_open ((getJackClientName() + "-scan").toRawUTF8(), JackNoStartServer, &status)]=])
set(kestrum_jack_boundscan_new [=[openJackClientWithin (getJackClientName() + "-scan", &status)]=])

kestrum_mend_juce_file(juce_audio_devices native/juce_linux_JackAudio.cpp
    kestrum_jack_bound_old kestrum_jack_bound_new
    kestrum_jack_boundopen_old kestrum_jack_boundopen_new
    kestrum_jack_boundscan_old kestrum_jack_boundscan_new)
