#include "ui/cues/editor/CueEditorArea.h"

#include "cues/Cue.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/toolkit/looks/UiColours.h"

CueEditorArea::CueEditorArea (DataModule* data) : dataModule (data)
{
    setOpaque (true);
}

CueEditorArea::~CueEditorArea() = default;

void CueEditorArea::cueSelectionChanged (juce::Array<Cue*> selectedCues)
{
    const int shownTab = editor != nullptr ? editor->getCurrentTabIndex() : 0;

    // The old editor goes first: its pages stop listening to their cues
    // before the new ones start.
    editor.reset();

    if (auto* first = selectedCues.getFirst())
    {
        editor = std::make_unique<CueEditorBase> (first, dataModule);
        addAndMakeVisible (*editor);
        editor->setCurrentTabIndex (shownTab >= 0 && shownTab < editor->getNumTabs() ? shownTab : 0);
    }

    resized();
}

Cue* CueEditorArea::getEditedCue() const
{
    return editor != nullptr ? editor->getCue() : nullptr;
}

void CueEditorArea::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}

void CueEditorArea::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}
