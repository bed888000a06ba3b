#pragma once

#include "control/ControlListener.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerTransformOptions.h"
#include "control/KsControl.h"
#include "control/KsControllable.h"
#include "control/KsController.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <vector>

// Stand-ins for the real controllers and controllables, shared by the control
// tests. They do what their real counterparts do with the values they get and
// record what reached them.

constexpr juce::int32 bypassParameterId = 0x3001; // an on/off processor function

class TestController : public KsController
{
public:
    explicit TestController (DataModule* data = nullptr) : KsController (data) {}

    juce::String getControllerType() override { return "Test Controller"; }
    juce::String getProtocolName() override { return "MIDI"; }

    void showControlValueText (KsControl* control, const juce::String& text) override
    {
        shownTexts.push_back ({ control, text });

        if (onShowText)
            onShowText();
    }
    void controlAssigned (KsControl* control) override { assignedControls.push_back (control); }

    KsControl* createControl (int style) override
    {
        auto* control = new KsControl (this);
        control->setControlStyle (style);
        addControl (control);
        return control;
    }

    juce::Component* createInputEditor() override { return nullptr; }
    juce::Component* createSettingsEditor() override { return nullptr; }
    void sendFeedback (KsControl* control, float value) override { sentFeedback.push_back ({ control, value }); }
    void sendPing() override { ++pings; }

    KsControl* addNewControl (juce::int32 style = KsControl::knob) { return createControl (style); }

    std::vector<std::pair<KsControl*, juce::String>> shownTexts;
    std::vector<KsControl*> assignedControls;
    std::vector<std::pair<KsControl*, float>> sentFeedback;
    int pings = 0;
    std::function<void()> onShowText; // the last thing an assignment does with a change
};

// A processor-like controllable: plug-in parameters are continuous (apply, then
// clamped to 0..1), processor functions from 0x3000 are on/off switches.
class TestControllable : public KsControllable
{
public:
    explicit TestControllable (juce::WeakReference<ControllerManager> manager = nullptr, juce::String id = "Processor7")
        : KsControllable (manager), idText (std::move (id))
    {
    }

    void buildParameterTree (juce::ValueTree& parent) override
    {
        auto group = createMapNode (this, -1, "Processing State");
        group.appendChild (createMapNode (this, bypassParameterId, "Bypass Processing"), nullptr);
        parent.appendChild (group, nullptr);
    }

    juce::String getControllableId() override { return controllableIdCache = idText; }
    juce::String getTypeId() override { return "plugin-UID1234"; }

    bool setParameterValue (juce::int32 id, float value, ControllerTransformOptions* transform, KsControl* source) override
    {
        calls.push_back ({ id, value, source });
        auto& current = values[id];

        if (id >= 0x3000)
            current = (transform != nullptr ? transform->getSwitchState (value, current != 0.0f) : value > 0.0f) ? 1.0f : 0.0f;
        else
            current = juce::jlimit (0.0f, 1.0f, transform != nullptr ? transform->apply (value, current) : value);

        // A plug-in container announces the value it applied, naming the control.
        if (announceChanges)
            notifyParameterChanged (id, current, source);

        return true;
    }

    float getParameterValue (juce::int32 id) override { return values[id]; }

    juce::String getParameterValueText (juce::int32 id) override
    {
        if (deliveries != nullptr)
            ++*deliveries;

        return juce::String (values[id], 2);
    }

    const juce::String getParameterName (juce::int32 id) override
    {
        return id < 0x3000 ? "Param " + juce::String (id) : juce::String();
    }

    struct Call
    {
        juce::int32 id;
        float value;
        KsControl* source;
    };

    std::map<juce::int32, float> values;
    std::vector<Call> calls;
    bool announceChanges = false;
    int* deliveries = nullptr; // counted outside, so a count survives this object
    juce::String idText;
};

// Follows a control and records its feedback.
class FeedbackRecorder : public ControlListener
{
public:
    void controlValueChanged (float value, KsControl*) override { inputs.push_back (value); }

    void controlFeedbackReceived (float value) override
    {
        feedback.push_back (value);

        if (onFeedback)
            onFeedback (value);
    }

    juce::String getAssignedName() override { return assignedName; }

    std::vector<float> inputs, feedback;
    std::function<void (float)> onFeedback;
    juce::String assignedName;
};

// Runs the message loop until done() holds or timeoutMs passed; used to let
// posted wake-ups and the sweep run, never to measure time.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

// Long enough for a posted wake-up and several sweeps.
inline void pumpMessages (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
