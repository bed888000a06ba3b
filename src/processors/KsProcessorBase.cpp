/*
 * Holds the state that chains and plug-ins share and carries each change to those who need it. A
 * setter typically asks for a fade, stores the new state, marks the project as edited, tells the
 * listeners and, if asked, the controllers. The processing step picks the change up at its next
 * block through beginProcessingBlock, while MIDI passes through beginMidiBlock and endMidiBlock
 * around the processor's own work. Changes of layout go another way: they suspend the processor,
 * so that no block runs while buffers and buses are rebuilt.
 */
#include "processors/KsProcessorBase.h"

#include "processors/chains/ChainManager.h"
#include "processors/midi/MidiProperties.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/pluginSelection.h"
#include "storage/AppSettings.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerTransformOptions.h"
#include "engine/AudioCore.h"
#include "engine/graph/ListenProcessor.h"
#include "engine/graph/Router.h"
#include "project/DataModule.h"
#include "project/KsProject.h"

namespace
{
    // A name, a colour, a gain, a state or a MIDI setting is saved with the
    // project: changing one is an edit the save question must not forget
    // (the project leaves out what a recall, a cue or a load sets).
    void markProjectChanged (DataModule& data)
    {
        // With no project loaded there is nothing to mark, and the change still takes effect.
        if (auto* project = data.getProject())
            project->processorEdited();
    }
} // namespace

KsProcessorBase::KsProcessorBase (DataModule& data, const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      KsControllable (juce::WeakReference<ControllerManager> (data.getControllerManager())),
      dataModule (data),
      midiProperties (std::make_unique<MidiProperties>())
{
}

KsProcessorBase::KsProcessorBase (DataModule& data)
    : juce::AudioProcessor(),
      KsControllable (juce::WeakReference<ControllerManager> (data.getControllerManager())),
      dataModule (data),
      midiProperties (std::make_unique<MidiProperties>())
{
}

KsProcessorBase::~KsProcessorBase()
{
    // Weak references to this processor read as null from here on, before the rest of it is taken
    // down.
    masterReference.clear();

    // The selection keeps raw pointers: a processor leaves it as it goes.
    if (auto* selection = dataModule.getProcessorSelection())
        if (selection->isSelected (this))
            selection->deselect (this);
}

//==============================================================================
void KsProcessorBase::addProcessorListener (ksProcessorListener* listener) { listeners.add (listener); }
void KsProcessorBase::removeProcessorListener (ksProcessorListener* listener) { listeners.remove (listener); }

// Serves the callbacks that take just the processor. pluginListChanged has a second argument, so
// its sender calls the list itself.
void KsProcessorBase::callListeners (void (ksProcessorListener::*operation) (KsProcessorBase*))
{
    listeners.call ([this, operation] (ksProcessorListener* l) { (l->*operation) (this); });
}

void KsProcessorBase::sendProcessorChanged() { callListeners (&ksProcessorListener::processorChanged); }
void KsProcessorBase::sendPluginListChanged (int changeKind)
{
    listeners.call ([this, changeKind] (ksProcessorListener* l) { l->pluginListChanged (this, changeKind); });
}

void KsProcessorBase::sendIOChanged() { callListeners (&ksProcessorListener::processorIOChanged); }
void KsProcessorBase::sendNameChanged() { callListeners (&ksProcessorListener::processorNameChanged); }
void KsProcessorBase::sendStateChanged() { callListeners (&ksProcessorListener::processorStateChanged); }

//==============================================================================
void KsProcessorBase::setColour (juce::uint32 newColour)
{
    // Compared before the assignment below, so setting the same colour again is not an edit.
    if (newColour != colour)
        markProjectChanged (dataModule);

    colour = newColour;
}

void KsProcessorBase::setMuteAffectsInput (bool shouldAffectInput)
{
    // The exchange returns the old value, so storing and detecting a change are one step.
    if (muteAffectsInput.exchange (shouldAffectInput) != shouldAffectInput)
        markProjectChanged (dataModule);
}

void KsProcessorBase::setName (const juce::String& newName, bool notify)
{
    // Has to be worked out before the name is overwritten. Without notify the name is stored
    // silently, as createChain does for a new chain; with it the listeners are told even when the
    // name is the same, but the project is marked only for a real change.
    const bool renamed = name != newName;
    name = newName;

    if (notify)
    {
        if (renamed)
            markProjectChanged (dataModule);

        sendProcessorChanged();
        sendNameChanged();
        nameChanged();
    }
}

void KsProcessorBase::showRenameDialog()
{
    const bool chain = dynamic_cast<ProcessorChain*> (this) != nullptr;
    juce::AlertWindow window (chain ? "Rename Chain" : "Rename Plugin", {}, juce::MessageBoxIconType::NoIcon);
    window.addTextEditor ("NameBox", getName(), "New name:");

    // The buttons come first in the window's focus order, which would leave
    // the window opening with no keyboard in its field: typing went nowhere,
    // and the panic stop's keys, heard in a field, did nothing. The field
    // goes ahead of them.
    window.getTextEditor ("NameBox")->setExplicitFocusOrder (1);
    window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton ("Next", 2, juce::KeyPress (juce::KeyPress::tabKey));
    window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

#if JUCE_MODAL_LOOPS_PERMITTED
    const auto result = window.runModalLoop();
#else
    const auto result = 0;
#endif

    // The results are those given to the buttons: 0 cancels, 1 renames, 2 renames and goes on to
    // the next processor.
    if (result == 0)
        return;

    setName (window.getTextEditorContents ("NameBox"), true);

    if (result != 2)
        return;

    if (auto* next = getNextToRename())
        next->showRenameDialog();
}

KsProcessorBase* KsProcessorBase::getNextToRename() const
{
    auto* self = const_cast<KsProcessorBase*> (this);

    // Chains follow the order the user sees them in, round to the first.
    if (auto* chain = dynamic_cast<ProcessorChain*> (self))
    {
        auto* core = dataModule.getAudioCore();
        auto* chains = core != nullptr ? core->getChainManager() : nullptr;
        auto* next = chains != nullptr ? chains->getNextChain (chain) : nullptr;
        // A chain that comes round to itself gives null, which ends the renaming instead of
        // offering the same chain again.
        return next != chain ? next : nullptr;
    }

    // Plug-ins follow the plug-in list and stop after the last one.
    if (auto* plugin = dynamic_cast<PluginContainer*> (self))
    {
        if (auto* plugins = dataModule.getPluginManager())
        {
            const auto index = plugins->indexOfPlugin (plugin);
            return index >= 0 ? plugins->getPlugin (index + 1) : nullptr;
        }
    }

    return nullptr;
}

//==============================================================================
void KsProcessorBase::startFade (int transition, bool fadeOutFirst, bool thenFadeIn, bool mixDry)
{
    fade.start (getBlockSize(), transition, fadeOutFirst, thenFadeIn, mixDry);
}

bool KsProcessorBase::bypassWhenEnabled() const
{
    auto* project = dataModule.getProject();
    // Without a project the two switches count as unlinked.
    return project != nullptr && project->getSetBypassWhenEnabled();
}

bool KsProcessorBase::isSoloInPlaceMode() const
{
    auto* project = dataModule.getProject();
    return project != nullptr && project->getUseSIPmode();
}

void KsProcessorBase::setProcessingEnabled (bool shouldBeEnabled, bool updateControllers)
{
    // Leaving early matters beyond saving work: a repeated request would otherwise restart the
    // fade and mark the project for nothing.
    if (isEnabled() == shouldBeEnabled)
        return;

    // Asked for only on the way off, so that notes held at that moment do not hang once the
    // processor stops receiving its MIDI.
    if (! shouldBeEnabled)
        requestMidiPanic();

    // The fade is requested before the state is stored. In the other order a block could see the
    // new state without its fade and jump straight to it.
    startFade (shouldBeEnabled ? ProcessorFade::enabling : ProcessorFade::disabling, true, true, false);
    state.enabled.store (shouldBeEnabled);
    markProjectChanged (dataModule);
    processingStateSwitched();

    // With the two linked, bypass is meant to be the opposite of enabled. Disabling a processor
    // that is not bypassed compares false with true and engages bypass; if the user had bypassed
    // it already, both are true and the other branch runs. setBypassed does not call back here, so
    // the link cannot loop.
    if (bypassWhenEnabled() && isBypassed() != ! shouldBeEnabled)
    {
        // The bypass fade replaces the enable fade and tells the listeners.
        setBypassed (! shouldBeEnabled, true);
    }
    else
    {
        // Bypass already matches: the enable change is still news.
        sendProcessorChanged();
        // setBypassed sends these messages itself in the other branch; here they have to be sent
        // directly.
        sendStateChanged();

        if (bypassWhenEnabled())
            notifyParameterToggled (bypassParameter, isBypassed());
    }

    if (updateControllers)
        notifyParameterToggled (enableParameter, shouldBeEnabled);
}

// The same sequence as for enabling, with a different fade: no fade-in half is asked for, and the
// dry signal is mixed in. The enable switch is left alone, so the link between the two works in
// one direction.
void KsProcessorBase::setBypassed (bool shouldBeBypassed, bool updateControllers)
{
    if (isBypassed() == shouldBeBypassed)
        return;

    if (shouldBeBypassed)
        requestMidiPanic();

    startFade (shouldBeBypassed ? ProcessorFade::bypassEngaging : ProcessorFade::bypassReleasing, true, false, true);
    state.bypassed.store (shouldBeBypassed);
    markProjectChanged (dataModule);
    processingStateSwitched();
    sendProcessorChanged();
    sendStateChanged();

    if (updateControllers)
        notifyParameterToggled (bypassParameter, shouldBeBypassed);
}

void KsProcessorBase::setAudioMute (bool shouldBeMuted, bool updateControllers)
{
    if (isAudioMuted() == shouldBeMuted)
        return;

    // The mute envelope runs on its own, so that it never replaces a bypass
    // or enable fade asked for in the same block.
    fade.startMute (getBlockSize(), shouldBeMuted);
    // Stored after startMute, for the same reason as the other states. Unlike disabling and
    // bypassing, muting the audio requests no MIDI panic, so held notes go on underneath and are
    // heard again after unmuting.
    state.audioMute.store (shouldBeMuted);
    markProjectChanged (dataModule);
    sendProcessorChanged();
    sendStateChanged();

    if (updateControllers)
        notifyParameterToggled (audioMuteParameter, shouldBeMuted);
}

bool KsProcessorBase::isMidiMuted() const noexcept
{
    return midiProperties->isMidiMuted();
}

void KsProcessorBase::setMidiMute (bool shouldBeMuted, bool updateControllers)
{
    // The comparison comes before the store, which would hide the change. There is no early
    // return: setting the same value still tells the listeners and, if asked, the controller, but
    // leaves the project unmarked.
    if (isMidiMuted() != shouldBeMuted)
        markProjectChanged (dataModule);

    midiProperties->setMidiMute (shouldBeMuted);
    sendProcessorChanged();
    sendStateChanged();

    if (updateControllers)
        notifyParameterToggled (midiMuteParameter, shouldBeMuted);
}

void KsProcessorBase::setIsolated (bool shouldBeIsolated, bool updateControllers)
{
    if (state.isolate.exchange (shouldBeIsolated) != shouldBeIsolated)
        markProjectChanged (dataModule);

    sendProcessorChanged();
    sendStateChanged();

    if (updateControllers)
        notifyParameterToggled (isolateParameter, shouldBeIsolated);
}

void KsProcessorBase::setInputGain (float gain, bool updateControllers)
{
    // The value is stored as given, without a limit here; setParameterValue limits what comes from
    // a controller. An equal gain still reaches the listeners but is no edit.
    if (state.inputGain.exchange (gain) != gain)
        markProjectChanged (dataModule);

    sendProcessorChanged();

    if (updateControllers)
        notifyParameterChanged (inputGainParameter, gain * 0.25f, nullptr);
}

void KsProcessorBase::setOutputGain (float gain, bool updateControllers)
{
    // Controllers see gains of 0 to 4 as 0 to 1, as for the input: unity gain is sent as 0.25 and
    // a gain of 4 as 1.0.
    if (state.outputGain.exchange (gain) != gain)
        markProjectChanged (dataModule);

    sendProcessorChanged();

    if (updateControllers)
        notifyParameterChanged (outputGainParameter, gain * 0.25f, nullptr);
}

void KsProcessorBase::setSelected (bool shouldBeSelected)
{
    // Selection is not an edit, so the project is not marked.
    selected = shouldBeSelected;

    // Assignments with "Only If Selected" show the selection on the controller.
    refreshFeedback();
}

bool KsProcessorBase::isListening() const noexcept
{
    // In solo-in-place mode a soloed chain counts as listening whatever its flag says. Plug-ins,
    // and chains that are not soloed, fall through to the flag.
    if (isSoloInPlaceMode())
        if (auto* chain = dynamic_cast<const ProcessorChain*> (this))
            if (chain->isSoloed())
                return true;

    return listening.load();
}

void KsProcessorBase::setListening (bool shouldListen, bool updateControllers)
{
    auto* core = dataModule.getAudioCore();

    if (isSoloInPlaceMode())
    {
        if (auto* chains = core != nullptr ? core->getChainManager() : nullptr)
        {
            // Solo is exclusive among the chains. With A, B and C, soloing B solos B and lifts its
            // solo mute, while A and C are muted by solo and lose any solo of their own. Releasing
            // B lifts the mute from A and C.
            for (int i = 0; i < chains->getNumChains(); ++i)
            {
                auto* chain = chains->getChain (i);

                if (chain == this)
                {
                    chain->setSoloed (shouldListen);

                    if (shouldListen)
                        chain->setMutedBySolo (false);
                }
                else
                {
                    chain->setMutedBySolo (shouldListen);

                    if (shouldListen)
                        chain->setSoloed (false);

                    // The other chains changed too, so each has to announce it; this processor's
                    // own messages follow after the loop.
                    chain->sendStateChanged();
                }
            }
        }
    }
    else if (core != nullptr)
    {
        // Outside solo-in-place mode the audio core does the switching. The listening flag is not
        // stored here but in setListenFlag.
        core->setListenProcessor (this, shouldListen);
    }

    sendProcessorChanged();
    sendStateChanged();

    if (updateControllers)
        notifyParameterToggled (listenParameter, shouldListen);
}

void KsProcessorBase::setListenFlag (bool shouldListen)
{
    listening.store (shouldListen);
    sendProcessorChanged();
}

Cue* KsProcessorBase::getControllingCue() const noexcept
{
    return controllingCue.get();
}

void KsProcessorBase::setControllingCue (Cue* cue)
{
    // The cue that loses control is told before it is replaced. Setting the same cue again does
    // not stop it, and null releases the processor from its cue.
    if (auto* current = controllingCue.get(); current != nullptr && current != cue)
        current->markStopped();

    controllingCue = cue;
}

//==============================================================================
void KsProcessorBase::setMidiChannels (const juce::Array<int>& channels)
{
    // Every recall sets the channels: held notes are cut only when the
    // channels that pass really change, or they would stop on each snapshot.
    if (midiProperties->setMidiChannels (channels))
    {
        requestMidiPanic();
        markProjectChanged (dataModule);
    }
}

void KsProcessorBase::selectMidiChannel (int channel, bool exclusive)
{
    // Unlike setMidiChannels, this cuts held notes and marks the project without checking whether
    // the selection really changes.
    requestMidiPanic();
    midiProperties->selectMidiChannel (channel, exclusive, false);
    markProjectChanged (dataModule);
    sendProcessorChanged();
}

bool KsProcessorBase::isMidiChannelSelected (int channel) const
{
    return midiProperties->isMidiChannelSelected (channel);
}

juce::String KsProcessorBase::getMidiChannelsText() const
{
    return midiProperties->getMidiChannelsText();
}

void KsProcessorBase::requestMidiPanic() noexcept
{
    // This is only a request: the notes are released by the processing step, at the start of its
    // next MIDI block.
    midiProperties->requestPanic();
}

bool KsProcessorBase::isMidiPanicRequested() const noexcept
{
    return midiProperties->isPanicRequested();
}

void KsProcessorBase::handleMidiPanic() noexcept
{
    // Cleared before the release, so a request that arrives meanwhile stays pending for the next
    // block instead of being lost.
    midiProperties->clearPanicRequest();
    midiProperties->releaseAllNotes();
}

bool KsProcessorBase::beginMidiBlock (juce::MidiBuffer& midi, juce::MidiBuffer& thru, int numSamples) noexcept
{
    // Activity is measured on the MIDI as it arrives, before processMidi can change it.
    updateMidiActivity (midi, numSamples, getSampleRate());

    if (isMidiPanicRequested())
        handleMidiPanic();

    midiProperties->processMidi (midi);

    // The result tells endMidiBlock whether thru holds this block's events. The caller has to pass
    // it on, since the thru setting may change in between.
    if (! midiProperties->isMidiThru())
        return false;

    thru.clear();
    // The copy is taken after processMidi, so thru passes on what the processor itself is given. A
    // length of -1 takes the events to the end of the buffer.
    thru.addEvents (midi, 0, -1, 0);
    return true;
}

void KsProcessorBase::endMidiBlock (juce::MidiBuffer& midi, const juce::MidiBuffer& thru, bool thruWasOn) noexcept
{
    // A pending release outranks thru: the block's MIDI is dropped, and the panic request is
    // cleared because the release covers it. Without a release or thru, the MIDI left by the
    // processor goes out unchanged.
    if (midiProperties->isThruReleasePending())
    {
        midi.clear();
        midiProperties->clearPanicRequest();
        midiProperties->releaseAllNotes();
        midiProperties->clearThruReleasePending();
    }
    else if (thruWasOn)
    {
        // Thru replaces the processor's own MIDI output rather than being merged with it.
        midi.clear();
        midi.addEvents (thru, 0, -1, 0);
    }
}

//==============================================================================
void KsProcessorBase::beginProcessingBlock() noexcept
{
    // The states are read before the fade requests: every setter asks for its
    // fade before it stores its state, so a block that sees a new state also
    // sees the fade that goes with it.
    const PlayedState current { isEnabled(), isBypassed() };
    // Mute stays out of PlayedState because its envelope runs apart from the bypass and enable
    // fade.
    blockMuted = isAudioMuted();
    fade.beginBlock();

    // Captured once, in the block where the fade begins. If bypass is engaged on a running
    // processor, enabled and not bypassed is kept here and played through the fade-out, even
    // though the stored state already says bypassed.
    if (fade.beganWithThisBlock())
        playedBeforeChange = lastPlayed;

    // The fade-out half goes on playing what was heard before the change
    // (several changes in one block count as one), so that it starts exactly
    // where the last block ended.
    const auto played = fade.playsSoundBeforeChange() ? playedBeforeChange : current;
    blockState = played;
    // Records what was really played, not what was asked for, so a second change during a fade-out
    // starts from the sound still being heard.
    lastPlayed = played;
}

void KsProcessorBase::copyToListenBus (const juce::AudioBuffer<float>& block) noexcept
{
    if (auto* core = dataModule.getAudioCore())
        if (auto* bus = core->getListenProcessor())
            bus->writeListenBuffer (block, block.getNumChannels());
}

//==============================================================================
void KsProcessorBase::suspend (bool shouldBeSuspended)
{
    // The callback lock serialises the threads that suspend and resume (the
    // processing step never takes it); the gate is what keeps blocks out.
    // Once a suspend returns, no block of this processor runs until it is
    // resumed.
    const juce::ScopedLock sl (getCallbackLock());

    // The gate counts its closers, so this processor must close it at most once. Two suspends in a
    // row would otherwise leave a count of 2, and a single resume would bring it to 1 with blocks
    // still kept out.
    if (shouldBeSuspended != blocksKeptOut)
    {
        blocksKeptOut = shouldBeSuspended;

        if (shouldBeSuspended)
            blockGate.close();
        else
            blockGate.open();
    }

    // Keeps the framework's own flag in step; isSuspended, which setBusChannelCount relies on,
    // reports that flag.
    suspendProcessing (shouldBeSuspended);
}

bool KsProcessorBase::setBusChannelCount (int numChannels, juce::AudioProcessor::Bus* bus, bool isInput)
{
    juce::ignoreUnused (isInput);
    // Remembered so that a processor its caller had already suspended stays suspended afterwards.
    const bool wasSuspended = isSuspended();

    if (! wasSuspended)
        suspend (true);

    bool result = false;

    if (bus != nullptr)
    {
        const auto maximum = bus->getMaxSupportedChannels (64);
        // A request for 32 channels on a bus that supports at most 8 asks for 8. The result is
        // false when the bus refuses the count or there is no bus; the steps below run all the
        // same.
        result = bus->setNumberOfChannels (juce::jmin (maximum, numChannels));
    }

    numChannelsChanged();

    auto* core = dataModule.getAudioCore();
    auto* device = core != nullptr ? core->getCurrentAudioDevice() : nullptr;
    // Prepared again while still suspended, because the fade's buffers are sized from the channel
    // counts that may just have changed. Without a device the fallback is the one createChain
    // uses.
    prepareToPlay (device != nullptr ? device->getCurrentSampleRate() : 48000.0,
                   device != nullptr ? device->getCurrentBufferSizeSamples() : 512);

    // Done after the channels have changed, since a connection may now lead to a channel that is
    // gone, and before blocks run again.
    if (core != nullptr)
        core->getRouter()->removeIllegalConnections();

    if (! wasSuspended)
        suspend (false);

    return result;
}

bool KsProcessorBase::setBusChannelCountByIndex (int numChannels, int busIndex, bool isInput)
{
    // An index with no bus gives null, which setBusChannelCount answers with false.
    return setBusChannelCount (numChannels, getBus (isInput, busIndex), isInput);
}

void KsProcessorBase::setMeterChannelCounts()
{
    setNumChannels (getTotalNumInputChannels(), getTotalNumOutputChannels());
}

void KsProcessorBase::prepareToPlay (double sampleRate, int blockSize)
{
    writeToDebugLog ("KsProcessorBase::prepareToPlay");
    // Has to come early: startFade and beginMidiBlock read the block size and sample rate stored
    // here.
    setRateAndBufferSizeDetails (sampleRate, blockSize);
    setMeterChannelCounts();

    // Sized for the largest block, so the processing step never allocates
    // for the dry copy.
    fade.prepare (getWidestBlockChannels(), blockSize);

    // Nothing processes while the processor is prepared.
    lastPlayed = { isEnabled(), isBypassed() };
}

int KsProcessorBase::getWidestBlockChannels() const
{
    // A block is processed in place, so its buffer holds the inputs and the outputs in turn: 2 in
    // and 6 out need 6 channels.
    return juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
}

void KsProcessorBase::numChannelsChanged()
{
    setMeterChannelCounts();
    sendIOChanged();
}

//==============================================================================
juce::String KsProcessorBase::getControllableId()
{
    // The id is written unsigned, so a negative one gives digits without a minus sign.
    controllableIdCache = "Processor" + juce::String ((juce::uint32) processorId);
    return controllableIdCache;
}

void KsProcessorBase::buildParameterTree (juce::ValueTree& parent)
{
    // The id -1 marks a heading rather than a parameter; the parameters hang below it.
    auto group = createMapNode (this, -1, "Processing State");

    const std::pair<int, const char*> parameters[] = {
        { selectParameter, "Select" },          { enableParameter, "Enable Processing" },
        { bypassParameter, "Bypass Processing" }, { audioMuteParameter, "Audio Mute" },
        { midiMuteParameter, "Midi Mute" },     { isolateParameter, "Isolate" },
        { inputGainParameter, "Input Gain" },   { outputGainParameter, "Output Gain" }
    };

    for (auto& [id, parameterName] : parameters)
        group.appendChild (createMapNode (this, id, parameterName), nullptr);

    // With an invalid parent the group is simply dropped.
    if (parent.isValid())
        parent.appendChild (group, nullptr);
}

float KsProcessorBase::getParameterValue (juce::int32 parameterId)
{
    auto onOff = [] (bool b) { return b ? 1.0f : 0.0f; };

    switch (parameterId)
    {
        case selectParameter: return onOff (selected);
        case enableParameter: return onOff (isEnabled());
        case bypassParameter: return onOff (isBypassed());
        case audioMuteParameter: return onOff (isAudioMuted());
        case midiMuteParameter: return onOff (isMidiMuted());
        case isolateParameter: return onOff (isIsolated());
        case inputGainParameter: return getInputGain() * 0.25f;
        case outputGainParameter: return getOutputGain() * 0.25f;
        // Outside the 0 to 1 range of switches and usual gains, so a caller can tell an unknown id
        // from a value.
        default: return -1.0f;
    }
}

bool KsProcessorBase::setParameterValue (juce::int32 parameterId, float value, ControllerTransformOptions* transform, KsControl*)
{
    // In select mode a processor that is not selected swallows the message and reports it as
    // handled. Selecting has to stay possible, or no controller could ever reach it.
    if (transform != nullptr && transform->getSelectMode() && ! selected && parameterId != selectParameter)
        return true;

    // Relies on the order of the parameter ids: enable must stay the lowest of them and select the
    // highest.
    if (parameterId < enableParameter || parameterId > selectParameter)
        return false;

    // The controllers are told of the change only where the assignment asks for an echo.
    const bool notify = transform != nullptr && transform->getEchoFeedback();

    // The current state is handed over because a transform may need it to decide the new one;
    // without a transform a value above 0 means on.
    auto switchState = [&] (bool current) { return transform != nullptr ? transform->getSwitchState (value, current) : value > 0.0f; };
    auto gain = [&] (float current)
    {
        // Transforms work on the controller's 0 to 1 scale, so the current gain is divided by 4
        // first. A result of 0.25 becomes a gain of 1.0, and 1.5 is limited to 1 and becomes 4.0.
        const auto transformed = transform != nullptr ? transform->apply (value, current * 0.25f) : value;
        return 4.0f * juce::jlimit (0.0f, 1.0f, transformed);
    };

    switch (parameterId)
    {
        case selectParameter:
            // The value plays no part: a message for this parameter selects the processor, even
            // with a value of 0.
            if (auto* selection = dataModule.getProcessorSelection())
                selection->selectOnly (this);
            break;
        case enableParameter: setProcessingEnabled (switchState (isEnabled()), notify); break;
        case bypassParameter: setBypassed (switchState (isBypassed()), notify); break;
        case audioMuteParameter: setAudioMute (switchState (isAudioMuted()), notify); break;
        case midiMuteParameter: setMidiMute (switchState (isMidiMuted()), notify); break;
        case isolateParameter: setIsolated (switchState (isIsolated()), notify); break;
        case inputGainParameter: setInputGain (gain (getInputGain()), notify); break;
        case outputGainParameter: setOutputGain (gain (getOutputGain()), notify); break;
        default: break;
    }

    return true;
}
