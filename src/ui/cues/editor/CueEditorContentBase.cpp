/*
 * Keeps a page and its cue in step: the page listens to the cue and answers its change messages
 * with `refresh`, while an edit made on the page goes out through `cueEdited` and comes back to
 * that same `refresh`.
 */
#include "ui/cues/editor/CueEditorContentBase.h"

#include "cues/Cue.h"
#include "project/DataModule.h"
#include "project/KsProject.h"

CueEditorContentBase::CueEditorContentBase (Cue* editedCue, DataModule* data)
    : cue (editedCue), dataModule (data)
{
    if (editedCue != nullptr)
        editedCue->addChangeListener (this);
}

CueEditorContentBase::~CueEditorContentBase()
{
    if (auto* c = cue.get())
        c->removeChangeListener (this);
}

void CueEditorContentBase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void CueEditorContentBase::textEditorFocusLost (juce::TextEditor& editor)
{
    // Runs the page's own override. Return followed by leaving the field commits twice, so a
    // handler must tolerate unchanged text.
    textEditorReturnKeyPressed (editor);
}

// Every page paints its own ground; this shows a page that forgot to.
void CueEditorContentBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colour (0xffadd8e6));
    g.setFont (14.0f);
    g.drawText ("CueEditorContentBase", getLocalBounds(), juce::Justification::centred, true);
}

Cue* CueEditorContentBase::getCue() const
{
    return cue.get();
}

void CueEditorContentBase::cueEdited()
{
    // The message is delivered asynchronously, so `refresh` runs after the calling handler has
    // returned.
    if (auto* c = cue.get())
        c->sendChangeMessage();
    markProjectChanged();
}

void CueEditorContentBase::markProjectChanged()
{
    if (dataModule != nullptr)
        if (auto* project = dataModule->getProject())
            project->setChanged();
}
