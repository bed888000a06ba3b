#include "ui/cues/editor/CueEditorBase.h"

#include "cues/Cue.h"
#include "ui/cues/editor/CueBasicsEditor.h"
#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/editor/CueEditorPages.h"
#include "ui/cues/pages/references/CueTriggerEditor.h"
#include "ui/toolkit/looks/UiColours.h"

CueEditorBase::CueEditorBase (Cue* editedCue, DataModule* data)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      cue (editedCue),
      tabColour (UiColours::panelBackground)
{
    if (editedCue == nullptr)
        return;

    for (auto& page : getCueEditorPages (editedCue->getTypeId()))
        if (auto* content = page.create (editedCue, data))
            addTab (page.tabName, tabColour, content, true);

    basicsPage = std::make_unique<CueBasicsEditor> (editedCue, data);
    addTab ("Cue", tabColour, basicsPage.get(), false);

    if (editedCue->isGroup())
        addGroupPages (*editedCue, data);
}

CueEditorBase::~CueEditorBase()
{
    // The tabs let go of every page before the basics page goes.
    clearTabs();
}

Cue* CueEditorBase::getCue() const
{
    return cue.get();
}

void CueEditorBase::addGroupPages (Cue& groupCue, DataModule* data)
{
    addTab ("Triggers", tabColour, new CueTriggerEditor (&groupCue, data), true);
}
