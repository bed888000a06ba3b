# Faults of the framework's LV2 host (JUCE 7.0.5), and of the X11 embedding
# that holds its editors: most ended the program, the last left an editor
# deaf to its plug-in.
#
# 1. A plug-in's UI is told the URI of the plug-in it is for. The host passed
#    it through juce::URL, whose text drops everything after '#', so a UI for
#    "http://gareus.org/oss/lv2/fil4#stereo" was asked for ".../fil4". Such a
#    UI refuses to start and gives a null handle, which the host kept: its
#    60 Hz timer called the UI's idle with it (port events, resize and scale
#    calls would have done the same), and the program ended as the editor
#    opened. The mend hands the URI over as the plug-in list has it, drops a
#    UI that gave no handle so that nothing ever calls it, and gives no
#    editor for it, so that the program can say the UI did not start instead
#    of showing an empty window.

set(kestrum_lv2_uri_args_old [=[    URL pluginUri;

    auto withBundlePath (File v) const noexcept { return with (&UiInstanceArgs::bundlePath, std::move (v)); }
    auto withPluginUri  (URL v)  const noexcept { return with (&UiInstanceArgs::pluginUri,  std::move (v)); }]=])
set(kestrum_lv2_uri_args_new [=[    // The plug-in's URI exactly as the plug-in list has it: a URL would drop
    // everything after '#'.
    String pluginUri;

    auto withBundlePath (File v)   const noexcept { return with (&UiInstanceArgs::bundlePath, std::move (v)); }
    auto withPluginUri  (String v) const noexcept { return with (&UiInstanceArgs::pluginUri,  std::move (v)); }]=])

set(kestrum_lv2_uri_make_old [=[    Instance makeInstance (const URL& pluginUri, const File& bundlePath, const LV2_Feature* const* features)]=])
set(kestrum_lv2_uri_make_new [=[    Instance makeInstance (const String& pluginUri, const File& bundlePath, const LV2_Feature* const* features)]=])

set(kestrum_lv2_uri_pass_old [=[pluginUri.toString (false).toRawUTF8(),]=])
set(kestrum_lv2_uri_pass_new [=[pluginUri.toRawUTF8(),]=])

set(kestrum_lv2_uri_give_old [=[.withPluginUri (URL (instance.instance.getUri())),]=])
set(kestrum_lv2_uri_give_new [=[.withPluginUri (String::fromUTF8 (instance.instance.getUri())),]=])

set(kestrum_lv2_ui_calls_old [=[    void pushMessage (MessageHeader header, uint32_t size, const void* buffer)
    {
        descriptor->portEvent (getHandle(), header.portIndex, size, header.protocol, buffer);
    }

    int idle()
    {
        if (idleCallback.valid && idleCallback.extension.idle != nullptr)]=])
set(kestrum_lv2_ui_calls_new [=[    // A UI that gave no handle is never called.
    void pushMessage (MessageHeader header, uint32_t size, const void* buffer)
    {
        if (getHandle() != nullptr)
            descriptor->portEvent (getHandle(), header.portIndex, size, header.protocol, buffer);
    }

    int idle()
    {
        if (getHandle() != nullptr && idleCallback.valid && idleCallback.extension.idle != nullptr)]=])

set(kestrum_lv2_ui_drop_old [=[        jassert (uiInstance != nullptr);

        setOpaque (true);
        addAndMakeVisible (viewComponent);

        const auto boundsToUse = [&]
        {
            const auto requested]=])
set(kestrum_lv2_ui_drop_new [=[        jassert (uiInstance != nullptr);

        // A UI whose instantiate gave no handle refused to start: dropped
        // here, it is never called (idle, port events, resize, scale).
        if (uiInstance->instance.getHandle() == nullptr)
            uiInstance.reset();

        setOpaque (true);
        addAndMakeVisible (viewComponent);

        const auto boundsToUse = [&]
        {
            if (uiInstance == nullptr)
                return Rectangle<int>{};

            const auto requested]=])

set(kestrum_lv2_ui_has_old [=[    void setUserScaleFactor (float userScale) { userScaleFactor = userScale; }]=])
set(kestrum_lv2_ui_has_new [=[    void setUserScaleFactor (float userScale) { userScaleFactor = userScale; }

    // False when the UI refused to start.
    bool hasView() const noexcept { return uiInstance != nullptr; }]=])

set(kestrum_lv2_ui_scale_old [=[        if (optionsInterface.valid)
            optionsInterface.extension.set (uiInstance->instance.getHandle(), options);]=])
set(kestrum_lv2_ui_scale_new [=[        if (optionsInterface.valid && uiInstance != nullptr)
            optionsInterface.extension.set (uiInstance->instance.getHandle(), options);]=])

set(kestrum_lv2_editor_has_old [=[        configuredEditor = nullptr;
    }

    void paint (Graphics& g) override]=])
set(kestrum_lv2_editor_has_new [=[        configuredEditor = nullptr;
    }

    bool hasView() const noexcept { return configuredEditor != nullptr && configuredEditor->hasView(); }

    void paint (Graphics& g) override]=])

set(kestrum_lv2_editor_none_old [=[        editorPointer = newEditor.get();
]=])
set(kestrum_lv2_editor_none_new [=[        // No editor for a UI that refused to start: the host can say so rather
        // than show an empty window.
        if (! newEditor->hasView())
            return nullptr;

        editorPointer = newEditor.get();
]=])

kestrum_mend_juce_file(juce_audio_processors format_types/juce_LV2PluginFormat.cpp
    kestrum_lv2_uri_args_old kestrum_lv2_uri_args_new
    kestrum_lv2_uri_make_old kestrum_lv2_uri_make_new
    kestrum_lv2_uri_pass_old kestrum_lv2_uri_pass_new
    kestrum_lv2_uri_give_old kestrum_lv2_uri_give_new
    kestrum_lv2_ui_calls_old kestrum_lv2_ui_calls_new
    kestrum_lv2_ui_drop_old kestrum_lv2_ui_drop_new
    kestrum_lv2_ui_has_old kestrum_lv2_ui_has_new
    kestrum_lv2_ui_scale_old kestrum_lv2_ui_scale_new
    kestrum_lv2_editor_has_old kestrum_lv2_editor_has_new
    kestrum_lv2_editor_none_old kestrum_lv2_editor_none_new)

# 2. Audio ports without a port group are put into one bus by their channel
#    designations; a plug-in with two stereo inputs designated left, right,
#    left, right (a cross-fader) got a stereo bus for four ports, and the map
#    from ports to channels came out empty. Grouped ports with repeated
#    designations were already made discrete channels; the mend does the same
#    for ungrouped ones, so every port has a channel of its bus.
#
# 3. LV2 requires every port connected before a plug-in runs. The host left
#    an audio port without a channel of the block (a chain narrower than the
#    plug-in, the map above) and every CV port connected to nothing, and the
#    plug-in read or wrote through a null pointer on the audio thread. The
#    mend connects each such port to a block of its own, silent for an input
#    and scratch for an output, made when the plug-in is prepared so that the
#    audio thread allocates nothing; a block longer than the plug-in was
#    prepared for leaves it not run, and silent.

set(kestrum_lv2_ungrouped_old [=[        for (auto* groups : { &inputGroups, &outputGroups })
            for (auto& pair : *groups)
                pair.second = validateAndRedesignatePorts (std::move (pair.second));
]=])
set(kestrum_lv2_ungrouped_new [=[        for (auto* groups : { &inputGroups, &outputGroups })
            for (auto& pair : *groups)
                pair.second = validateAndRedesignatePorts (std::move (pair.second));

        // The required ungrouped ports make one bus: repeated designations
        // make it discrete channels, as for a group, so that each port has a
        // channel of its own. Optional ones are a bus each and keep theirs.
        for (auto* ungrouped : { &ungroupedInputs, &ungroupedOutputs })
        {
            std::set<lv2_shared::SinglePortInfo> required, result;

            for (const auto& port : *ungrouped)
                (port.optional ? result : required).insert (port);

            for (const auto& port : validateAndRedesignatePorts (std::move (required)))
                result.insert (port);

            *ungrouped = std::move (result);
        }
]=])

set(kestrum_lv2_connect_old [=[    void connectPorts (AudioBuffer<float>& audio)
    {
        // Plugins that cannot process in-place will require the feature "inPlaceBroken".
        // We don't support that feature, so if we made it to this point we can assume that
        // in-place processing works.
        for (const auto& port : instance->ports.getAudioPorts())
        {
            const auto channel = ioMap.getChannelForPort (port.header.index);
            auto* ptr = isPositiveAndBelow (channel, audio.getNumChannels()) ? audio.getWritePointer (channel)
                                                                             : nullptr;
            instance->instance.connectPort (port.header.index, ptr);
        }

        for (const auto& port : instance->ports.getCvPorts())
            instance->instance.connectPort (port.header.index, nullptr);

        for (auto& port : instance->ports.getAtomPorts())
            instance->instance.connectPort (port.header.index, port.data());
    }]=])
set(kestrum_lv2_connect_new [=[    // Every port is connected before each run, as LV2 requires: an audio port
    // without a channel of the block, and every CV port, gets a block of its
    // own (silent for an input, scratch for an output), made in prepareToPlay
    // so that the audio thread allocates nothing. False when the block is
    // longer than those: the plug-in must not run.
    bool connectPorts (AudioBuffer<float>& audio)
    {
        const auto numSamples = (size_t) audio.getNumSamples();
        size_t nextSpare = 0;
        bool connected = true;

        const auto connectSpare = [&] (const PortHeader& header)
        {
            float* spare = nullptr;

            if (numSamples <= spareBlockSize && (nextSpare + 1) * spareBlockSize <= spareBuffers.size())
                spare = spareBuffers.data() + (nextSpare++) * spareBlockSize;

            if (spare != nullptr && header.direction == Port::Direction::input)
                std::fill (spare, spare + numSamples, 0.0f);

            connected = connected && spare != nullptr;
            instance->instance.connectPort (header.index, spare);
        };

        // Plugins that cannot process in-place will require the feature "inPlaceBroken".
        // We don't support that feature, so if we made it to this point we can assume that
        // in-place processing works.
        for (const auto& port : instance->ports.getAudioPorts())
        {
            const auto channel = ioMap.getChannelForPort (port.header.index);

            if (isPositiveAndBelow (channel, audio.getNumChannels()))
                instance->instance.connectPort (port.header.index, audio.getWritePointer (channel));
            else
                connectSpare (port.header);
        }

        for (const auto& port : instance->ports.getCvPorts())
            connectSpare (port.header);

        for (auto& port : instance->ports.getAtomPorts())
            instance->instance.connectPort (port.header.index, port.data());

        return connected;
    }]=])

set(kestrum_lv2_prepare_ports_old [=[    void preparePortsForRun (AudioBuffer<float>& audio, MidiBuffer& midiBuffer)
    {
        connectPorts (audio);

]=])
set(kestrum_lv2_prepare_ports_new [=[    void preparePortsForRun (AudioBuffer<float>& audio, MidiBuffer& midiBuffer)
    {
        ignoreUnused (audio); // its ports are connected by processBlockImpl

]=])

set(kestrum_lv2_run_old [=[        preparePortsForRun (audio, midi);

        instance->instance.run]=])
set(kestrum_lv2_run_new [=[        if (! connectPorts (audio))
        {
            audio.clear();
            midi.clear();
            return;
        }

        preparePortsForRun (audio, midi);

        instance->instance.run]=])

set(kestrum_lv2_spare_make_old [=[        optionalEditor.createView();
        activate();]=])
set(kestrum_lv2_spare_make_new [=[        spareBlockSize = (size_t) jmax (0, numSamples);
        spareBuffers.assign ((instance->ports.getAudioPorts().size() + instance->ports.getCvPorts().size()) * spareBlockSize, 0.0f);

        optionalEditor.createView();
        activate();]=])

set(kestrum_lv2_spare_members_old [=[    lv2_shared::PortToAudioBufferMap ioMap { getBusesLayout(), declaredBusLayout };
]=])
set(kestrum_lv2_spare_members_new [=[    lv2_shared::PortToAudioBufferMap ioMap { getBusesLayout(), declaredBusLayout };
    // One block a port for ports without a channel of the block (see connectPorts).
    std::vector<float> spareBuffers;
    size_t spareBlockSize = 0;
]=])

kestrum_mend_juce_file(juce_audio_processors format_types/juce_LV2PluginFormat.cpp
    kestrum_lv2_ungrouped_old kestrum_lv2_ungrouped_new
    kestrum_lv2_connect_old kestrum_lv2_connect_new
    kestrum_lv2_prepare_ports_old kestrum_lv2_prepare_ports_new
    kestrum_lv2_run_old kestrum_lv2_run_new
    kestrum_lv2_spare_make_old kestrum_lv2_spare_make_new
    kestrum_lv2_spare_members_old kestrum_lv2_spare_members_new)

# 4. A plug-in's UI library was unloaded with the plug-in. A UI that draws its
#    text with pango (x42's do) leaves the names of pango's types in glib's
#    table of interned strings, which stays loaded with the program; unloaded
#    with the UI, pango took those names with it, and the next UI that looked
#    a type up (any x42 editor opened after such a plug-in was removed) read
#    freed memory and ended the program. The mend keeps a UI library loaded
#    for the rest of the program once it has been loaded, as LV2 hosts do.
set(kestrum_lv2_dlfcn_old [=[#include "juce_LV2Common.h"
]=])
set(kestrum_lv2_dlfcn_new [=[#include "juce_LV2Common.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif
]=])

set(kestrum_lv2_ui_library_old [=[        : library (std::make_unique<DynamicLibrary> (libraryPath)),
          getDescriptor (lv2_shared::wordCast<GetDescriptor> (library->getFunction ("lv2ui_descriptor"))) {}]=])
set(kestrum_lv2_ui_library_new [=[        : library (std::make_unique<DynamicLibrary> (libraryPath)),
          getDescriptor (lv2_shared::wordCast<GetDescriptor> (library->getFunction ("lv2ui_descriptor")))
    {
       #if JUCE_LINUX || JUCE_BSD
        // Never unloaded: the libraries it uses leave pointers into
        // themselves in libraries that stay loaded (glib's interned strings).
        if (library->getNativeHandle() != nullptr)
            dlopen (libraryPath.toRawUTF8(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
       #endif
    }]=])

kestrum_mend_juce_file(juce_audio_processors format_types/juce_LV2PluginFormat.cpp
    kestrum_lv2_dlfcn_old kestrum_lv2_dlfcn_new
    kestrum_lv2_ui_library_old kestrum_lv2_ui_library_new)

# 5. The framework's X11 embedding (which holds an LV2 plug-in's editor) hears
#    of its embedded window's resize and handles it later, through a call that
#    kept a bare pointer to itself. An editor closed between the two (a UI
#    that sizes itself as it opens, closed at once) left that call to run on
#    freed memory, and the program ended. The mend lets the call find the
#    component first, and do nothing when it has gone.
set(kestrum_xembed_resize_old [=[MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});]=])
set(kestrum_xembed_resize_new [=[MessageManager::callAsync ([safeOwner = Component::SafePointer<XEmbedComponent> (&owner)]
                        {
                            // The component may be gone by the time the call runs.
                            if (auto* o = safeOwner.getComponent())
                                o->pimpl->componentMovedOrResized (*o, true, true);
                        });]=])

kestrum_mend_juce_file(juce_gui_extra native/juce_linux_XEmbedComponent.cpp
    kestrum_xembed_resize_old kestrum_xembed_resize_new)

# 6. What a plug-in sends its editor is addressed to the editor the plug-in
#    was told of, and dropped when it was told of none. The framework told it
#    only once the editor's UI had started, while a UI sends its first
#    messages as it starts: a plug-in that answers a UI's greeting at once
#    answered no one. x42's scope answers with the sample rate and the
#    settings it keeps for its editor, and draws nothing it hears without
#    them: its editor showed the grid but never a trace, and the settings
#    made in it were back at their defaults when it was opened again. The
#    mend tells the plug-in of its editor before the UI starts; what the
#    plug-in sends meanwhile waits for the UI on the message thread.
set(kestrum_lv2_listener_first_old [=[        configuredEditor = nullptr;
        configuredEditor = rawToUniquePtr (new ConfiguredEditorComponent (world,]=])
set(kestrum_lv2_listener_first_new [=[        configuredEditor = nullptr;

        // Told before the UI starts, which may greet the plug-in as it does:
        // the plug-in's answer waits for the UI on the message thread.
        listener->viewCreated (this);

        configuredEditor = rawToUniquePtr (new ConfiguredEditorComponent (world,]=])

set(kestrum_lv2_listener_after_old [=[        setSize (initialSize.getWidth(), initialSize.getHeight());

        listener->viewCreated (this);
    }]=])
set(kestrum_lv2_listener_after_new [=[        setSize (initialSize.getWidth(), initialSize.getHeight());
    }]=])

kestrum_mend_juce_file(juce_audio_processors format_types/juce_LV2PluginFormat.cpp
    kestrum_lv2_listener_first_old kestrum_lv2_listener_first_new
    kestrum_lv2_listener_after_old kestrum_lv2_listener_after_new)
