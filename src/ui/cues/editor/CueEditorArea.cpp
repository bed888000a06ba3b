#include "ui/cues/editor/CueEditorArea.h"

#include "cues/Cue.h"
#include "ui/toolkit/looks/UiColours.h"

CueEditorArea::CueEditorArea (DataModule* data) : dataModule (data)
{
    setOpaque (true);
}

CueEditorArea::~CueEditorArea() = default;

void CueEditorArea::cueSelectionChanged (juce::Array<Cue*> selectedCues)
{
    editedCue = selectedCues.getFirst();
}

Cue* CueEditorArea::getEditedCue() const
{
    return editedCue.get();
}

void CueEditorArea::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}
