#pragma once

#include "control/osc/OSCcontroller.h"

class GraphProcessor;

// A ready-made OSC controller for Companion, the outside button-controller
// application: it listens on 8010, answers 127.0.0.1:8011, offers 24 toggle
// buttons at "/Kestrum/GenericButtons/Button1" to "...Button24", and tells
// Companion the tempo ("/Kestrum/TempoChange") whenever the engine's tempo,
// metre or transport changes. The rest is that of any OSC controller.
//
// Message thread only.
class CompanionController : public OSCcontroller
{
public:
    static constexpr const char* typeName = "Companion";
    static constexpr int defaultReceivePort = 8010;
    static constexpr int defaultSendPort = 8011;
    static constexpr int numButtons = 24;

    explicit CompanionController (DataModule* data);
    ~CompanionController() override;

    juce::String getControllerType() override { return typeName; }

    // A stored Companion controller holds all its controls: the buttons made
    // by the constructor go first.
    void loadState (const juce::ValueTree& tree, bool newIds) override;

    // The OSC controller's state, then the tempo.
    void sendFullState() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void sendTempo();

    GraphProcessor* graph = nullptr; // the data module's; outlives its controllers

    JUCE_DECLARE_NON_COPYABLE (CompanionController)
};
