#pragma once

#include "cues/Cue.h"
#include "support/UiTestHarness.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"

// Clicks the cue's row in the window's tree, as a user selects it, and waits
// for its editor below the tree; null when the row or the editor is missing.
inline CueEditorBase* clickCueRow (CueListWindow& window, Cue& cue)
{
    auto& tree = window.getContent().getCueTree();
    auto* item = tree.findItemForCue (&cue);

    if (item == nullptr)
        return nullptr;

    const auto area = item->getItemPosition (true);
    const auto at = tree.localPointToGlobal (juce::Point<int> (area.getX() + 80, area.getY() + item->getItemHeight() / 2));
    ui::clickAt (at.x, at.y);
    auto& editorArea = window.getContent().getEditorArea();

    if (! ui::pumpUntil ([&] { return editorArea.getEditedCue() == &cue && editorArea.getEditor() != nullptr; }))
        return nullptr;

    return editorArea.getEditor();
}
