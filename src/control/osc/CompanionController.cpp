/*
 * Sets up an OSC controller with fixed ports and a row of toggle buttons, and adds the tempo to
 * what it sends. The graph processor's change messages lead to sendTempo, and so does
 * sendFullState.
 */
#include "control/osc/CompanionController.h"

#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "project/DataModule.h"

CompanionController::CompanionController (DataModule* data)
    : OSCcontroller (data)
{
    setReceivePort (defaultReceivePort);
    setSendPort (defaultSendPort);
    setHostAddress (oscInput::loopbackAddress);
    setName (typeName);

    for (int n = 1; n <= numButtons; ++n)
    {
        // The cast holds because OSCcontroller::createControl makes an OSCcontrol.
        auto* button = static_cast<OSCcontrol*> (createControl (KsControl::button));
        button->setName ("Generic Button " + juce::String (n));
        button->setAddress ("/Kestrum/GenericButtons/Button" + juce::String (n));
        button->getTransform().setToggle (true);
    }

    if (data != nullptr && data->getAudioCore() != nullptr)
        graph = data->getAudioCore()->getGraphProcessor();

    if (graph != nullptr)
        graph->addChangeListener (this);
}

CompanionController::~CompanionController()
{
    if (graph != nullptr)
        graph->removeChangeListener (this);
}

void CompanionController::loadState (const juce::ValueTree& tree, bool newIds)
{
    // Deletes from the end and reads the count again each time, until no control is left.
    while (getNumControls() > 0)
        deleteControl (getControl (getNumControls() - 1));

    OSCcontroller::loadState (tree, newIds);
}

void CompanionController::sendFullState()
{
    // OSCcontroller::loadState ends by calling this override, so loading a project sends the tempo
    // too.
    OSCcontroller::sendFullState();
    sendTempo();
}

void CompanionController::sendTempo()
{
    if (graph != nullptr && isSenderConnected())
        juce::OSCSender::send (juce::OSCMessage (juce::OSCAddressPattern ("/Kestrum/TempoChange"), (float) graph->getTempo()));
}

void CompanionController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Changes from other broadcasters belong to the base class and are passed on.
    if (graph != nullptr && source == graph)
        sendTempo();
    else
        OSCcontroller::changeListenerCallback (source);
}
