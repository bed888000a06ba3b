#pragma once

#include "control/KsController.h"
#include "control/midi/MidiFeedbackQueue.h"
#include "engine/midi/MidiListener.h"
#include "engine/midi/MidiMessageFifo.h"

#include <memory>

class DataModule;
class MidiHandler;
class MidiOutputDevice;

// A controller on MIDI: it listens to one MIDI input device (or to all of
// them, id 10001) and sends feedback to one MIDI output device (or to all).
// Its controls are MidiControls, each reacting to the one message it learned.
//
// Threads: the MIDI input thread only pushes into `inputQueue`; everything
// else, learning, matching, values and feedback, runs on the message thread,
// where the 50 ms timer drains the queue. Feedback to one output device goes
// through that device's auxiliary queue to the audio thread; feedback to all
// outputs is sent at once from the message thread.
class MidiController : public KsController,
                       public MidiListener,
                       public juce::Timer
{
public:
    explicit MidiController (DataModule& data);
    ~MidiController() override;

    static constexpr const char* typeName = "Midi Controller";
    static constexpr int allDevicesId = 10001;

    juce::String getControllerType() override { return typeName; }
    juce::String getProtocolName() override { return "MIDI"; }

    // A MidiControl named after its style ("Knob", "Fader", "Button").
    KsControl* createControl (int style) override;

    // The editors the program installed for the protocol (ControllerEditorHooks.h).
    juce::Component* createInputEditor() override;
    juce::Component* createSettingsEditor() override;

    void sendFeedback (KsControl* control, float value) override;

    // The base keys, then "MidiInputId", "MidiOutputId", "MidiControllerType".
    void saveState (juce::ValueTree tree) override;
    void loadState (const juce::ValueTree& tree, bool newIds) override;

    // 0 no input, 10001 every input device, otherwise one device's id.
    void setInputDevice (int deviceId);
    int getInputDeviceId() const noexcept { return inputDeviceId; }

    // 10001 every output device, otherwise the router node id of one output
    // device. An id that names no MIDI output node (none, or a device that
    // was removed) leaves the controller without an output, so feedback never
    // goes to a device the stored id no longer names.
    virtual void setOutputDevice (int deviceId);
    int getOutputDeviceId() const noexcept { return outputDeviceId; }

    // Every drained message, before the controls see it.
    virtual void handleIncomingMessage (const juce::MidiMessage&) {}

    // MIDI input thread: queued only.
    void midiMessageReceived (MidiInputDevice* source, const juce::MidiMessage& message) override;

    // Message thread, every 50 ms: feedback the output could not take yet
    // goes on; then each waiting message goes to every control, which learns
    // it when learning and reacts when it matches.
    void timerCallback() override;

    // While held, feedback gathers (the latest per fader, light, ring or
    // display cell) and leaves once when released.
    void holdFeedback() override { ++feedbackHolds; }
    void releaseFeedback() override;

protected:
    // Stored as "MidiControllerType": 0 a plain controller, 1 a Mackie surface.
    void setControllerKind (int kind) noexcept { controllerKind = kind; }

    // Where feedback goes: with the id 10001 at once to every open output;
    // otherwise into the output device's auxiliary queue, which the device's
    // node sends in its next audio block; without an output device nowhere.
    // Each goes through the feedback queue (MidiFeedbackQueue.h), so what the
    // auxiliary queue has no room for now follows on the next tick.
    // Message thread.
    void sendToOutput (const juce::MidiMessage& message);

private:
    MidiHandler* getMidiHandler() const;
    void flushFeedback();
    void detachInput();

    int inputDeviceId = 0;
    int outputDeviceId = 0;
    std::shared_ptr<MidiOutputDevice> outputDevice; // message thread; its queue is read on the audio thread
    int controllerKind = 0;
    MidiMessageFifo inputQueue; // the MIDI input thread writes, the message thread reads
    MidiFeedbackQueue feedback; // message thread
    int feedbackHolds = 0;      // message thread

    JUCE_DECLARE_NON_COPYABLE (MidiController)
};
