/*
 * Edits what a cue control cue does and to which list and cue, through three combos. The command
 * combo translates between menu ids and actions by the table below, while the other two use an
 * item's position plus one as its id. refresh fills them from the cue, and comboBoxChanged turns a
 * selected id back into an action or a uid and stores it. The cue combo depends on the stored list
 * id, not on what the list combo shows.
 */
#include "ui/cues/pages/references/CueControlCueEditor.h"

#include "cues/CueControlCue.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageWidgets.h"

namespace
{
// The action combo's entries in menu order, with the action each stores.
struct ActionEntry
{
    // Starts at 1, because a combo box uses 0 for "nothing selected". It is kept apart from the
    // action, so the menu does not depend on the actions' values.
    int itemId;
    const char* text;
    int action;
};

constexpr ActionEntry actionEntries[] {
    { 1, "Fire Cue", CueControlCue::fireCue },
    { 2, "Fire Next Cue In List", CueControlCue::goNext },
    { 3, "Go To Cue (Set as \"Next\")", CueControlCue::setNextCue },
    { 4, "Arm List", CueControlCue::armList },
};

// Decides whether the cue combo is shown: the other two actions need no single cue.
bool actsOnOneCue (int action)
{
    return action == CueControlCue::fireCue || action == CueControlCue::setNextCue;
}
} // namespace

CueControlCueEditor::CueControlCueEditor (Cue* editedCue, DataModule* data)
    : CueEditorContentBase (editedCue, data)
{
    cmbCommand = cuepages::makeCombo ("cmbCommand");
    cmbCommand->setTooltip ("The action that should be performed on the Cue/Cuelist");

    for (const auto& entry : actionEntries)
        cmbCommand->addItem (entry.text, entry.itemId);

    cuepages::addAt (*this, *cmbCommand, { 5, 30, 179, 24 });
    lblCommand = cuepages::makeLabel ("Command:");
    cuepages::addAt (*this, *lblCommand, { 2, 5, 150, 24 });

    cmbList = cuepages::makeCombo ("cmbList", "Select List");
    cmbList->setTooltip ("The target cue list");
    cuepages::addAt (*this, *cmbList, { 195, 30, 179, 24 });
    lblList = cuepages::makeLabel ("List:");
    cuepages::addAt (*this, *lblList, { 192, 5, 150, 24 });

    cmbCue = cuepages::makeCombo ("cmbCue", "Select Cue");
    cmbCue->setTooltip ("The target cue");
    cuepages::addAt (*this, *cmbCue, { 387, 30, 179, 24 });
    lblCue = cuepages::makeLabel ("Cue:");
    cuepages::addAt (*this, *lblCue, { 384, 5, 150, 24 });

    for (auto* combo : { cmbCommand.get(), cmbList.get(), cmbCue.get() })
        combo->addListener (this);

    setSize (600, 400);
    // Comes last, as refresh and the fill methods dereference the combos created above.
    refresh();
}

CueControlCueEditor::~CueControlCueEditor()
{
    cmbCommand = nullptr;
    lblCommand = nullptr;
    cmbList = nullptr;
    lblList = nullptr;
    cmbCue = nullptr;
    lblCue = nullptr;
}

void CueControlCueEditor::refresh()
{
    auto* control = getCueAs<CueControlCue>();

    if (control == nullptr)
        return;

    // A stored action this page does not know leaves the combos as they are.
    for (const auto& entry : actionEntries)
    {
        if (entry.action == control->getControlAction())
        {
            cmbCommand->setSelectedId (entry.itemId, juce::dontSendNotification);
            cmbCue->setVisible (actsOnOneCue (entry.action));
        }
    }

    fillListCombo();
    fillCueCombo();
}

void CueControlCueEditor::fillListCombo()
{
    // Cleared before the checks, so a page without a cue or manager shows an empty combo, not old
    // entries. Without notification the refill does not come back through comboBoxChanged as a
    // choice by the user.
    cmbList->clear (juce::dontSendNotification);
    auto* control = getCueAs<CueControlCue>();
    auto* manager = dataModule != nullptr ? dataModule->getCueListManager() : nullptr;

    if (control == nullptr || manager == nullptr)
        return;

    for (int i = 0; i < manager->getNumCueLists(); ++i)
    {
        auto* list = manager->getCueList (i);
        const auto name = list->getDisplayName();

        // An unnamed list gets no item, yet its number stays used up. Lists "A", "" and "C" give
        // the ids 1 and 3, and comboBoxChanged finds "C" again at 3 - 1 = 2.
        if (name.isNotEmpty())
            cmbList->addItem (name, i + 1);

        if (list->getUid() == control->getExternalListId())
            cmbList->setSelectedId (i + 1, juce::dontSendNotification);
    }
}

void CueControlCueEditor::fillCueCombo()
{
    cmbCue->clear (juce::dontSendNotification);
    auto* control = getCueAs<CueControlCue>();
    auto* manager = dataModule != nullptr ? dataModule->getCueListManager() : nullptr;
    // Looked up by the uid in the cue, so a list that has moved is still found. If none is found
    // the combo stays empty.
    auto* list = control != nullptr && manager != nullptr ? manager->getCueListById (control->getExternalListId()) : nullptr;

    if (list == nullptr)
        return;

    for (int i = 0; i < list->getNumChildren(); ++i)
    {
        auto* child = list->getChild (i);

        // Firing the group that holds this cue, or this cue itself, would
        // restart the chain that fired it: the cue refuses, so it is not
        // offered as a choice.
        const auto onOwnChain = child == control || child == control->getParent();
        // The separator keeps the text from being empty, so each child gets an item whose id is
        // its position plus one. The item must be added before it can be disabled by that id.
        cmbCue->addItem (child->getCueNumber() + " - " + child->getDisplayName(), i + 1);
        cmbCue->setItemEnabled (i + 1, ! onOwnChain);

        if (child->getUid() == control->getExternalCueId())
            cmbCue->setSelectedId (i + 1, juce::dontSendNotification);
    }
}

void CueControlCueEditor::comboBoxChanged (juce::ComboBox* combo)
{
    auto* control = getCueAs<CueControlCue>();
    auto* manager = dataModule != nullptr ? dataModule->getCueListManager() : nullptr;

    if (control == nullptr)
        return;

    if (combo == cmbCommand.get())
    {
        // With nothing selected the id is 0, which matches no entry, and the stored action stays.
        for (const auto& entry : actionEntries)
        {
            if (entry.itemId == cmbCommand->getSelectedId())
            {
                control->setControlAction (entry.action);
                markProjectChanged();
            }
        }
    }
    else if (combo == cmbList.get() && manager != nullptr)
    {
        // The chosen cue stays: it is found again if it belongs to the new list.
        if (auto* list = manager->getCueList (cmbList->getSelectedId() - 1))
        {
            control->setExternalListId (list->getUid());
            markProjectChanged();
        }
    }
    else if (combo == cmbCue.get() && manager != nullptr)
    {
        // Item ids of the cue combo are positions in the list named by the cue, so the same stored
        // id must be used here as in fillCueCombo.
        auto* list = manager->getCueListById (control->getExternalListId());

        if (auto* child = list != nullptr ? list->getChild (cmbCue->getSelectedId() - 1) : nullptr)
        {
            control->setExternalCueId (child->getUid());
            markProjectChanged();
        }
    }
}
