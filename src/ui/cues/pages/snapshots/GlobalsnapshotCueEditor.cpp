/*
 * Lists the global snapshots and marks the one the cue recalls by colour, not by the list box's
 * selection. refresh looks up the cue's stored id and keeps the result as a weak reference, which
 * the row painter compares with each row. A click stores the new snapshot in the cue and then runs
 * refresh, so the mark follows what the cue holds.
 */
#include "ui/cues/pages/snapshots/GlobalsnapshotCueEditor.h"

#include "cues/processors/SnapshotCues.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageLooks.h"
#include "ui/toolkit/lists/ListRowPainters.h"
#include "ui/toolkit/looks/UiColours.h"

GlobalsnapshotCueEditor::GlobalsnapshotCueEditor (Cue* globalCue, DataModule* data)
    : CueEditorContentBase (globalCue, data)
{
    setUpCuePageLabel (*this, label, TRANS ("Select Snapshot To Recall:"), { 0, 0, 230, 17 });
    listBox.setModel (this);
    addAndMakeVisible (listBox);

    setSize (600, 400);
    refresh();
}

GlobalsnapshotCueEditor::~GlobalsnapshotCueEditor()
{
    // The list box is destroyed after this body has run, so it is detached while the page is still
    // a complete model.
    listBox.setModel (nullptr);
}

void GlobalsnapshotCueEditor::refresh()
{
    snapshotCue = getCueAs<GlobalSnapshotCue>();
    // Reset first, so that a missing cue, list or snapshot leaves no row marked.
    chosen = nullptr;

    if (snapshotCue != nullptr)
        if (auto* list = dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr)
            chosen = list->getSnapshotById ((juce::uint32) snapshotCue->getGlobalSnapshotId());

    listBox.updateContent();
    // A leftover selection would highlight a second row beside the marked one.
    listBox.deselectAllRows();
}

GlobalSnapshot* GlobalsnapshotCueEditor::getSnapshotAt (int row) const
{
    auto* list = dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr;
    // The range is checked here because a row number may be out of date: with three snapshots, row
    // 3 gives null.
    return list != nullptr && row >= 0 && row < list->getNumSnapshots() ? list->getSnapshot (row) : nullptr;
}

int GlobalsnapshotCueEditor::getNumRows()
{
    auto* list = dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr;
    return list != nullptr ? list->getNumSnapshots() : 0;
}

void GlobalsnapshotCueEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* snapshot = getSnapshotAt (row);

    if (snapshot == nullptr)
        return;

    // The snapshot is not null here, so an expired reference, which reads as null, matches no row.
    if (snapshot == chosen.get())
        paintListRow (snapshot->getName(), row, g, width, height, selected, UiColours::toggleOn, UiColours::black, 3);
    else
        paintListRow (snapshot->getName(), row, g, width, height, selected, {}, {}, 3);
}

void GlobalsnapshotCueEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // The cue may have gone since the last refresh.
    snapshotCue = getCueAs<GlobalSnapshotCue>();

    if (snapshotCue == nullptr)
        return;

    if (auto* snapshot = getSnapshotAt (row))
    {
        snapshotCue->setGlobalSnapshot (snapshot);
        markProjectChanged();
    }

    refresh();
    // The mark depends on chosen, which the list box knows nothing about, so the rows are
    // repainted explicitly.
    listBox.repaint();
}

void GlobalsnapshotCueEditor::paint (juce::Graphics& g)
{
    fillCuePageGround (g);
}

void GlobalsnapshotCueEditor::resized()
{
    listBox.setBounds (2, 17, getWidth() - 4, getHeight() - 17);
}
