#pragma once

#include "control/maps/ControllerTransformOptions.h"

#include <juce_events/juce_events.h>

class ControlListener;
class KsController;

// One control of a controller: a knob, fader or button of a MIDI surface, an
// OSC address, a Companion button. Its controller recognises the control's
// messages and hands it a raw value between 0 and 1; the control shapes it
// with its own transformation and passes it to its followers. Feedback comes
// the other way through sendValue, which subclasses extend to reach the
// hardware.
//
// Control assignments hold weak references to controls, so deleting a control
// leaves them with a null control and tells nobody.
//
// Message thread only.
class KsControl : public juce::ChangeBroadcaster
{
public:
    enum Style : juce::int32
    {
        knob = 0,
        fader = 1,
        button = 2
    };

    explicit KsControl (KsController* owner);
    ~KsControl() override;

    // Feedback: every follower's controlFeedbackReceived, last to first.
    virtual void sendValue (const float& value);

    // "Name", "id", "ControlStyle", "tag", then a child "ControlTransform".
    virtual void saveState (juce::ValueTree tree);
    virtual void loadState (const juce::ValueTree& tree);

    // The input path: shape the raw value, hand it to every follower, report
    // the move to learning, and from now on echo feedback of this control's
    // own changes back to it. While the project closes or loads the input is
    // refused and told.
    void handleInputValue (float raw);

    // Each follower at most once; both send a change message.
    void addListener (ControlListener* listener);
    void removeListener (ControlListener* listener);
    bool hasListeners() const noexcept { return ! listeners.isEmpty(); }

    // Watchers of the input values that drive nothing (the rows of the
    // controller editor): they are told each value after the followers, do
    // not count as followers, and adding or removing one sends nothing.
    // Each at most once.
    void addMonitor (ControlListener* monitor);
    void removeMonitor (ControlListener* monitor);

    void setName (const juce::String& newName);
    const juce::String& getName() const noexcept { return name; }

    // A fader squares its input by default and never toggles.
    void setControlStyle (juce::int32 newStyle);

    // The name a new control of a style starts with: "Knob", "Fader",
    // "Button", or "Control" for any other style.
    static juce::String nameForStyle (int style);
    juce::int32 getControlStyle() const noexcept { return controlStyle; }

    void toggleLearnMode();
    bool isLearning() const noexcept { return learning; }

    // The first non-empty name that a follower gives, first to last.
    juce::String getAssignedParameterName() const;

    void showValueText (const juce::String& text);

    KsController* getController() const noexcept { return controller; }
    juce::int32 getId() const noexcept { return id; }
    void setId (juce::int32 newId) noexcept { id = newId; }
    const juce::String& getTag() const noexcept { return tag; }
    void setTag (const juce::String& newTag) { tag = newTag; }
    ControllerTransformOptions& getTransform() noexcept { return transform; }
    const ControllerTransformOptions& getTransform() const noexcept { return transform; }

private:
    ControllerTransformOptions transform;
    KsController* controller;
    juce::Array<ControlListener*> listeners;
    juce::Array<ControlListener*> monitors;
    juce::int32 controlStyle = knob; // a plain knob until its controller sets or loads a style
    juce::String name;
    bool learning = false;
    juce::String tag;
    juce::int32 id;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KsControl)
    JUCE_DECLARE_NON_COPYABLE (KsControl)
};
