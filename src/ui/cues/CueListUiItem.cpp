/*
 * Keeps a row of the cue tree in step with its cue and hands the user's clicks and selection
 * changes on to the owning tree. A change message from the cue makes the item rebuild the rows
 * below it when they no longer match the group's children, and then repaint. The cue is held
 * weakly, so the methods check that it still exists before they use it. The tree is looked up
 * afresh for each call, because an item has none until it is added to one.
 */
#include "ui/cues/CueListUiItem.h"

#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "ui/cues/CueListUi.h"

CueListUiItem::CueListUiItem (Cue* cueToShow)
{
    setCue (cueToShow);
}

CueListUiItem::~CueListUiItem()
{
    // A cue that is already deleted reads as null here and needs no removal.
    if (auto* c = cue.get())
        c->removeChangeListener (this);

    // The row component can outlive this item; from here on its weak reference reads null. JUCE
    // asserts if this is left out.
    masterReference.clear();
}

void CueListUiItem::setCue (Cue* newCue)
{
    if (auto* old = cue.get())
        old->removeChangeListener (this);

    cue = newCue;

    if (newCue != nullptr)
        newCue->addChangeListener (this);

    repaintItem();
    // In the constructor the item is in no tree yet, so this builds the whole branch below it,
    // level by level, without saving any openness.
    refreshSubItems();
}

void CueListUiItem::refreshSubItems()
{
    auto* tree = getOwnerView();
    std::unique_ptr<juce::XmlElement> state;

    // Saved before the old items go, since their openness and selection are lost with them. False
    // leaves out the scroll position.
    if (tree != nullptr && tree->getRootItem() != nullptr)
        state = tree->getOpennessState (false);

    // Deletes the old items with everything below them, so pointers to them must not be kept
    // across a refresh.
    clearSubItems();

    if (auto* group = dynamic_cast<CueGroup*> (cue.get()))
        for (int i = 0; i < group->getNumChildren(); ++i)
            addSubItem (new CueListUiItem (group->getChild (i)));

    // True restores the selection too; items are matched by getUniqueName.
    if (state != nullptr)
        tree->restoreOpennessState (*state, true);
}

bool CueListUiItem::subItemsMatchChildren() const
{
    auto* group = dynamic_cast<CueGroup*> (cue.get());
    const int numChildren = group != nullptr ? group->getNumChildren() : 0;

    // A cue that is no group, or is gone, counts as 0 children and matches only a row with nothing
    // below it.
    if (numChildren != getNumSubItems())
        return false;

    // Compares place by place: children A, B against rows B, A agree in number but fail at index
    // 0.
    for (int i = 0; i < numChildren; ++i)
        if (auto* item = dynamic_cast<CueListUiItem*> (getSubItem (i)); item == nullptr || item->getCue() != group->getChild (i))
            return false;

    return true;
}

void CueListUiItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A group rebuilds its rows when its children changed: in number, and
    // also in order, or a reordered group would go on showing (and firing on
    // a double-click) its cues in their old places.
    if (cue != nullptr && cue->isGroup() && ! subItemsMatchChildren())
        refreshSubItems();

    repaintItem();
}

CueListUiItem* CueListUiItem::findItemForCue (const Cue* wanted)
{
    // Rows whose cue is gone hold null too and would otherwise match a search for null.
    if (wanted == nullptr)
        return nullptr;

    if (cue.get() == wanted)
        return this;

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<CueListUiItem*> (getSubItem (i)))
            if (auto* found = item->findItemForCue (wanted))
                return found;

    return nullptr;
}

bool CueListUiItem::mightContainSubItems()
{
    return cue != nullptr && cue->isGroup();
}

juce::String CueListUiItem::getUniqueName() const
{
    if (auto* c = cue.get())
        return juce::String ((juce::uint32) c->getUid());

    return "No Cue";
}

int CueListUiItem::getItemHeight() const
{
    auto* c = cue.get();

    if (c == nullptr)
        return goneCueHeight;

    if (! c->isGroup())
        return actionHeight;

    auto* tree = dynamic_cast<CueListUi*> (getOwnerView());
    // A group row is 63 high in show mode and 35 otherwise, also while it is in no tree.
    return tree != nullptr && tree->getShowMode() ? showModeGroupHeight : groupHeight;
}

juce::String CueListUiItem::getRowText() const
{
    auto* c = cue.get();

    if (c == nullptr)
        return {};

    const auto number = c->getCueNumber();
    // Number "12" and name "Intro" give "12  Intro"; without a number the name stands alone.
    return number.isEmpty() ? c->getDisplayName() : number + "  " + c->getDisplayName();
}

std::unique_ptr<juce::Component> CueListUiItem::createItemComponent()
{
    return std::make_unique<CueListUiItemContent> (this);
}

void CueListUiItem::itemClicked (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<CueListUi> tree (dynamic_cast<CueListUi*> (getOwnerView()));

    if (tree == nullptr)
        return;

    if (e.mods.isLeftButtonDown() && e.x < tree->getIndentSize())
    {
        // The tree draws no open/close buttons: the indent does their work.
        setOpen (! isOpen());
    }
    else if (e.mods.isRightButtonDown())
    {
        juce::WeakReference<CueListUiItem> self (this);
        // Runs a modal loop until the menu closes, and gives 0 when nothing was chosen.
        const int chosen = tree->createRowMenu().show();

        // The menu's loop may have rebuilt the rows or closed the window.
        if (chosen != 0 && tree != nullptr && self != nullptr)
            tree->rowMenuItemChosen (chosen, *self);
    }

    if (tree != nullptr)
        tree->notifySelectionListeners();
}

void CueListUiItem::itemDoubleClicked (const juce::MouseEvent&)
{
    auto* tree = dynamic_cast<CueListUi*> (getOwnerView());
    auto* c = cue.get();

    if (tree == nullptr || c == nullptr)
        return;

    if (auto* list = tree->getCueList())
        list->fireCue (c, true);
}

void CueListUiItem::itemSelectionChanged (bool)
{
    if (auto* tree = dynamic_cast<CueListUi*> (getOwnerView()))
        tree->itemSelectionChanged();
}
