#include "ui/cues/CueListUiItem.h"

#include "cues/CueGroup.h"
#include "cues/audio/AudioCue.h"
#include "cues/lists/CueList.h"
#include "cues/processors/SnapshotCues.h"
#include "ui/cues/CueListToolbar.h"
#include "ui/cues/CueListUi.h"
#include "ui/panels/snapshots/GlobalSnapshotTree.h"
#include "ui/panels/PluginSnapshotComp.h"

namespace
{
const juce::StringArray audioFileExtensions { ".wav", ".aif", ".aiff", ".mp3", ".flac" };

bool isSnapshotDescription (const juce::String& description)
{
    return description == PluginSnapshotComp::SnapshotListItem::dragDescription
        || description == "GlobalSnapshotTreeItem";
}
} // namespace

void moveOrCopyCues (const juce::Array<Cue*>& cues, Cue* target, int insertIndex, bool copy)
{
    auto* targetGroup = dynamic_cast<CueGroup*> (target);

    if (targetGroup == nullptr)
        return;

    juce::Array<juce::WeakReference<Cue>> copies;

    // Last first, each to the same index: they arrive in the order they had.
    for (int i = cues.size(); --i >= 0;)
    {
        auto* cue = cues.getUnchecked (i);

        if (cue == nullptr || ! cue->hasParent() || cue == target)
            continue;

        if (auto* cueAsGroup = dynamic_cast<CueGroup*> (cue); cueAsGroup != nullptr && Cue::isInside (target, cueAsGroup))
            continue;

        if (copy)
        {
            copies.add (CueGroup::insertCopyOf (targetGroup, cue, insertIndex));
            continue;
        }

        auto* parent = cue->getParent();

        // The index counts the group's cues before any was taken out: one
        // that leaves from above the marker moves the marker up with it, so
        // rows moved down their own group land where the marker showed.
        if (parent == targetGroup)
        {
            const int from = parent->indexOfChildById (cue->getUid());

            if (from >= 0 && from < insertIndex)
                --insertIndex;
        }

        parent->removeCue (cue, false);
        targetGroup->insertCue (cue, insertIndex, false);
    }

    // Copies dropped together each get the number of their own row, counted
    // from 1 as new cues are, rather than all the number of the gap.
    for (auto& copy : copies)
        if (copy != nullptr && copy->getCueNumber().isNotEmpty())
            copy->setCueNumber (targetGroup->numberFor (targetGroup->indexOfChildById (copy->getUid()) + 1));
}

bool CueListUiItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    const auto description = details.description.toString();

    if (description == CueListToolItem::dragDescription || description == dragDescription)
    {
        auto* c = cue.get();
        return c != nullptr && (c->isGroup() || c->acceptsCueDrops());
    }

    return isSnapshotDescription (description);
}

int CueListUiItem::placeOfDrop (int insertIndex, juce::Point<int> treePoint) const
{
    // Onto a group row the framework gives index 0: the drop then goes to the
    // end of the group, except in the tree's top row, where first is meant.
    return insertIndex == 0 && treePoint.y > getItemHeight() ? getNumSubItems() : insertIndex;
}

void CueListUiItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex)
{
    insertIndex = placeOfDrop (insertIndex, details.localPosition);

    auto* source = details.sourceComponent.get();

    if (auto* factory = dynamic_cast<CueFactory*> (source))
    {
        insertDroppedCue (factory->createNewCue(), insertIndex);
        return;
    }

    if (details.description.toString() != dragDescription)
    {
        dropSnapshot (details, insertIndex);
        return;
    }

    auto* sourceTree = dynamic_cast<CueListUi*> (source);

    if (sourceTree == nullptr)
        return;

    const bool copy = juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown();
    moveOrCopyCues (sourceTree->getSelectedCues(), cue.get(), insertIndex, copy);

    if (sourceTree == getOwnerView())
        refreshSubItems();
}

void CueListUiItem::insertDroppedCue (Cue* newCue, int insertIndex)
{
    std::unique_ptr<Cue> dropped (newCue);
    auto* c = cue.get();

    if (dropped == nullptr || c == nullptr)
        return;

    auto* target = c->isGroup() ? static_cast<CueGroup*> (c) : c->getParent();

    if (target == nullptr)
        return;

    if (! target->canHoldActions() && ! dropped->isGroup())
    {
        // An action never stands at the top of a list: it gets a cue of its
        // own, in the gap where it was dropped.
        target = target->insertNewCueBefore (insertIndex);
        insertIndex = 0;
    }

    target->insertCue (dropped.release(), insertIndex, true);
}

void CueListUiItem::dropSnapshot (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex)
{
    const auto description = details.description.toString();
    auto* source = details.sourceComponent.get();

    if (description == PluginSnapshotComp::SnapshotListItem::dragDescription)
    {
        auto snapshotCue = std::make_unique<PluginSnapshotCue>();

        if (auto* row = dynamic_cast<PluginSnapshotComp::SnapshotListItem*> (source))
        {
            snapshotCue->setTargetProcessor (row->processor);
            snapshotCue->setSnapshot (row->snapshot.get());
        }

        insertDroppedCue (snapshotCue.release(), insertIndex);
    }
    else if (description == "GlobalSnapshotTreeItem")
    {
        auto snapshotCue = std::make_unique<GlobalSnapshotCue>();

        if (auto* tree = dynamic_cast<GlobalSnapshotTree*> (source))
            if (auto* row = dynamic_cast<GlobalSnapshotTree::GlobalSnapshotTreeItem*> (tree->getSelectedItem (0)))
                snapshotCue->setGlobalSnapshot (row->getSnapshot());

        insertDroppedCue (snapshotCue.release(), insertIndex);
    }
}

void CueListUiItem::filesDropped (const juce::StringArray& files, int insertIndex)
{
    // The files stand in the reverse order of the list, the last on top. Put
    // from the last down, each below the one before, a new cue made around
    // each is numbered for the row it keeps.
    for (int i = files.size(); --i >= 0;)
    {
        const auto& path = files[i];

        if (! audioFileExtensions.contains (juce::File (path).getFileExtension(), true))
            continue;

        auto* audioCue = new AudioCue();
        juce::WeakReference<Cue> added (audioCue);
        insertDroppedCue (audioCue, insertIndex);

        if (added == nullptr)
            continue;

        ++insertIndex;

        if (auto* list = added->getParentCueList(); list != nullptr && list->getDataModule() != nullptr)
            audioCue->setAudioFile (*list->getDataModule(), path);
    }
}
