/*
 * Edits the target processor and the stored connections of an audio route cue. Choosing a
 * processor stores it in the cue, empties the patch and fills it from the router's live
 * connections; refresh then shows that patch in the patch editor. The page listens to the patch
 * itself, so changes made there mark the project changed.
 */
#include "ui/cues/pages/processors/AudioRouteEditor.h"

#include "cues/audio/AudioRouteCue.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageWidgets.h"

AudioRouteEditor::AudioRouteEditor (Cue* editedCue, DataModule* data)
    : PluginCueEditorContentBase (editedCue, data), patchEditor (*data)
{
    cuepages::setUpProcessorCombo (comboPlugin, this);
    cuepages::setUpLabel (processorLabel, "new label", "Processor:");

    for (auto* child : std::initializer_list<juce::Component*> { &comboPlugin, &processorLabel, &patchEditor })
        addAndMakeVisible (child);

    comboPlugin.setBounds (5, 19, 267, 24);
    processorLabel.setBounds (2, 2, 150, 15);
    patchEditor.setBounds (3, 49, 274, 128);

    if (auto* route = routeCue())
    {
        route->getAudioPatch().addChangeListener (this);
        // Remembers whose patch was registered with, so that the destructor unregisters from that
        // same one.
        listenedCue = route;
    }

    setSize (600, 400);
    refresh();
}

AudioRouteEditor::~AudioRouteEditor()
{
    // The reference is weak: a cue that has been deleted gives null here, and its patch is not
    // touched.
    if (auto* route = dynamic_cast<AudioRouteCue*> (listenedCue.get()))
        route->getAudioPatch().removeChangeListener (this);
}

AudioRouteCue* AudioRouteEditor::routeCue() const
{
    return getCueAs<AudioRouteCue>();
}

void AudioRouteEditor::refresh()
{
    auto* route = routeCue();
    fillProcessorCombo (comboPlugin, route, false);

    if (route != nullptr)
        patchEditor.setProcessor (route->getTargetProcessor (dataModule), &route->getAudioPatch());
}

// Without a cue, a selected processor, a data module or a router nothing is copied and the page is
// only reloaded.
void AudioRouteEditor::captureFromProcessor()
{
    auto* route = routeCue();
    auto* processor = getSelectedProcessor (comboPlugin);

    if (route != nullptr && processor != nullptr && dataModule != nullptr)
        if (auto* router = dataModule->getAudioCore()->getRouter())
            router->copyAudioConnectionsToPatch (processor, route->getAudioPatch());

    refresh();
}

void AudioRouteEditor::comboBoxChanged (juce::ComboBox* combo)
{
    auto* route = routeCue();

    if (combo != &comboPlugin || route == nullptr)
        return;

    // The target is stored before captureFromProcessor, whose refresh reads it back from the cue.
    // Clearing the patch first keeps the old processor's connections from staying when there is
    // nothing to copy.
    route->setTargetProcessor (getSelectedProcessor (comboPlugin));
    route->getAudioPatch().clear();
    captureFromProcessor();
    markProjectChanged();
}

void AudioRouteEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The cue passes its patch's message on as its own, which refreshes.
    if (auto* route = routeCue(); route != nullptr && source == &route->getAudioPatch())
        markProjectChanged();
    else
        refresh();
}
