# The framework's LV2 host hands what a plug-in's UI writes to a control port
# (a knob turned, "Enable" clicked in x42-eq) to the plug-in only in its next
# processing block: the value waits in a queue that the audio thread reads.
# A plug-in whose chain is switched off is not processed, so until the chain
# plays again its parameter kept the old value, and so did its saved state:
# a snapshot taken then (or the state a new sample rate carries over) missed
# the change the editor showed, and recalling it later undid the change.
#
# The mend sets a parameter's value at once, on the message thread where the
# UI writes, as a parameter set by the host is set: the audio thread writes it
# to the port in its next block, as for any parameter change. Writes to ports
# without a parameter, and atom messages, keep going through the queue. The
# state the host saves takes each parameter's port value from the parameter,
# which is never older than the port's own.

set(kestrum_lv2_ui_writes_queue_old [=[    Messages<MessageHeader, RealtimeReadTrait> uiToProcessor;
    SharedResourcePointer<ProcessorToUi> processorToUi;]=])
set(kestrum_lv2_ui_writes_queue_new [=[    // What the plug-in's UI writes. A write that applyAtOnce takes (a control
    // port with a parameter) is set there on the message thread; the rest
    // waits for the next processing block.
    struct UiWrites : public Messages<MessageHeader, RealtimeReadTrait>
    {
        void pushMessage (MessageHeader header, uint32_t size, const void* buffer) override
        {
            if (applyAtOnce != nullptr && applyAtOnce (header, size, buffer))
                return;

            Messages<MessageHeader, RealtimeReadTrait>::pushMessage (header, size, buffer);
        }

        std::function<bool (MessageHeader, uint32_t, const void*)> applyAtOnce; // message thread
    };

    UiWrites uiToProcessor;
    SharedResourcePointer<ProcessorToUi> processorToUi;]=])

set(kestrum_lv2_ui_writes_make_old [=[        applyStateWithAppropriateLocking (std::move (stateToApply), ConcurrentWithAudioCallback::no);
    }]=])
set(kestrum_lv2_ui_writes_make_new [=[        applyStateWithAppropriateLocking (std::move (stateToApply), ConcurrentWithAudioCallback::no);
        takeUiWritesAtOnce();
    }

    // A UI's value for a control port with a parameter becomes the
    // parameter's at once, also while the plug-in is not processed.
    void takeUiWritesAtOnce()
    {
        instance->uiToProcessor.applyAtOnce = [this] (MessageHeader header, uint32_t size, const void* data)
        {
            const auto isFloat = header.protocol == 0 || header.protocol == instance->urids.mLV2_UI__floatProtocol;
            auto* param = isFloat && size == sizeof (float) ? parameterValues.getParamByPortIndex (header.portIndex) : nullptr;

            if (param == nullptr)
                return false;

            param->setDenormalisedValue (readUnaligned<float> (data));
            return true;
        };
    }]=])

set(kestrum_lv2_ui_writes_prepare_old [=[        // prepareToPlay is *guaranteed* not to be called concurrently with processBlock
        setStateInformationImpl (mb.getData(), (int) mb.getSize(), ConcurrentWithAudioCallback::no);]=])
set(kestrum_lv2_ui_writes_prepare_new [=[        takeUiWritesAtOnce();

        // prepareToPlay is *guaranteed* not to be called concurrently with processBlock
        setStateInformationImpl (mb.getData(), (int) mb.getSize(), ConcurrentWithAudioCallback::no);]=])

set(kestrum_lv2_ui_writes_state_old [=[        PortMap portStateManager (instance->ports);
        const auto stateUri = ]=])
set(kestrum_lv2_ui_writes_state_new [=[        PortMap portStateManager (instance->ports);

        // A parameter's value reaches its port only in the next processing
        // block: the parameter's is the one to save.
        for (const auto& port : instance->ports.getControlPorts())
            if (auto* param = parameterValues.getParamByPortIndex (port.header.index))
                portStateManager.setSavedValue (port.header.symbol, param->getDenormalisedValue());

        const auto stateUri = ]=])

set(kestrum_lv2_ui_writes_portmap_old [=[    PortState getState (const String& symbol, const StatefulPortUrids& urids)
    {
        if (auto* port = getControlPortForSymbol (symbol))]=])
set(kestrum_lv2_ui_writes_portmap_new [=[    // Saved in place of the port's own value.
    void setSavedValue (const String& symbol, float value) { savedValues[symbol] = value; }

    PortState getState (const String& symbol, const StatefulPortUrids& urids)
    {
        if (const auto saved = savedValues.find (symbol); saved != savedValues.end())
            return { &saved->second, sizeof (float), urids.Float };

        if (auto* port = getControlPortForSymbol (symbol))]=])

set(kestrum_lv2_ui_writes_members_old [=[    std::map<String, ControlPort*> symbolToControlPortMap;
    JUCE_LEAK_DETECTOR (PortMap)]=])
set(kestrum_lv2_ui_writes_members_new [=[    std::map<String, ControlPort*> symbolToControlPortMap;
    std::map<String, float> savedValues;
    JUCE_LEAK_DETECTOR (PortMap)]=])

kestrum_mend_juce_file(juce_audio_processors format_types/juce_LV2PluginFormat.cpp
    kestrum_lv2_ui_writes_queue_old kestrum_lv2_ui_writes_queue_new
    kestrum_lv2_ui_writes_make_old kestrum_lv2_ui_writes_make_new
    kestrum_lv2_ui_writes_prepare_old kestrum_lv2_ui_writes_prepare_new
    kestrum_lv2_ui_writes_state_old kestrum_lv2_ui_writes_state_new
    kestrum_lv2_ui_writes_portmap_old kestrum_lv2_ui_writes_portmap_new
    kestrum_lv2_ui_writes_members_old kestrum_lv2_ui_writes_members_new)
