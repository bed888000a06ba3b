/*
 * Keeps a tree of cues: it edits, searches, stores and runs the children of a group. Edits of the
 * array go through insertCue and removeChildAt, which take the engine lock by way of editStructure
 * and send a change message after releasing it. Loading creates each child through CueFactory and
 * inserts it before its state is read. When a group runs, start and stop pass down the tree, and
 * tick steps the children that are running. findFollowingCue works out where the next GO lands
 * after a cue was fired.
 */
#include "cues/CueGroup.h"
#include "cues/CueFactory.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/CueTrigger.h"
#include "storage/AppSettings.h"

namespace
{
    // Runs fn under the cue engine lock when the group is inside a list (where
    // the timer thread can see it), else directly.
    template<typename Fn>
    void editStructure (CueGroup& group, Fn&& fn)
    {
        // The lock belongs to the manager and is reached only through the list, so a group that is
        // not yet in a list, such as a fresh clone, is edited without one.
        if (auto* list = group.getParentCueList())
        {
            const juce::ScopedLock hold (list->getManager().getLock());
            fn (list);
        }
        else
        {
            fn (nullptr);
        }
    }
}

CueGroup::CueGroup()
    : Cue (groupTypeId)
{
    Cue::setName ("Cue");
}

CueGroup::~CueGroup() = default;

bool CueGroup::needsRepaint()
{
    bool any = false;

    for (auto* child : children)
        any = child->needsRepaint() || any; // every child consumes its countdown

    return any;
}

Cue* CueGroup::clone() const
{
    auto* copy = new CueGroup();
    copyStateInto (*copy);
    return copy;
}

void CueGroup::saveState (juce::ValueTree tree) const
{
    Cue::saveState (tree);
    tree.setProperty ("CueGroupMode", getGroupMode(), nullptr);

    juce::ValueTree items ("CueGroupSubItems");

    for (auto* child : children)
    {
        juce::ValueTree childTree ("KSCue");
        child->saveState (childTree);
        items.appendChild (childTree, nullptr);
    }

    // Runs after the children are written, in ascending stored order, so each item lands in its
    // old place: with A, X, B stored and X unknown, the children give A, B and adding X at 1
    // restores A, X, B. A copy is added because a ValueTree can have only one parent.
    for (const auto& [index, stored] : unsupportedItems)
        items.addChild (stored.createCopy(), index, nullptr); // past the end appends

    tree.appendChild (items, nullptr);
}

void CueGroup::loadState (juce::ValueTree tree, bool makeNewId)
{
    Cue::loadState (tree, makeNewId);
    stepIn.store ((bool) tree.getProperty ("CueGroupMode", false));

    const auto items = tree.getChildWithName ("CueGroupSubItems");
    unsupportedItems.clear();

    // n counts stored items, not children. If item 1 is of an unknown type, item 2 is inserted at
    // index 2 while there is only one child; insertCue then appends it, which keeps the order.
    for (int n = 0; n < items.getNumChildren(); ++n)
    {
        const auto childTree = items.getChild (n);

        if (! childTree.hasType ("KSCue"))
            continue;

        auto* cue = CueFactory::createCue ((int) childTree.getProperty ("CueTypeId", 0));

        if (cue == nullptr)
        {
            writeToDebugLog ("Cue \"" + childTree["CueName"].toString() + "\" of unknown type "
                             + childTree["CueTypeId"].toString() + " is kept as stored and not run");
            unsupportedItems.emplace_back (n, childTree.createCopy());
            continue;
        }

        // Inserted before it loads, so that the triggers it loads as active
        // find their list.
        insertCue (cue, n, makeNewId);
        cue->loadState (childTree, makeNewId);
    }
}

void CueGroup::start (DataModule* dataModule)
{
    Cue::start (dataModule);

    // In step-in mode the sub-groups are left out here and wait for their own GO. In fire-all mode
    // a sub-group is started too and applies its own mode to its children.
    for (auto* child : children)
        if (! getGroupMode() || ! child->isGroup())
            child->start (dataModule);
}

void CueGroup::stop()
{
    Cue::stop();

    // Reaches the sub-groups in step-in mode as well, since a later GO may have started them.
    for (auto* child : children)
        child->stop();
}

bool CueGroup::tick (CueListManager* manager, DataModule* dataModule)
{
    // The result is true once no child runs any more. The running flag is read again after process
    // because that step may have finished the child. With A, B, C running and B in its post-wait,
    // A and B are stepped, C is not, and the result is false.
    bool childRuns = false;

    for (auto* child : children)
    {
        if (child->getRunningFlag())
        {
            child->process (manager, dataModule);
            childRuns = childRuns || child->getRunningFlag();
        }

        // A child's post-wait holds every child after it, also before the
        // child has reached it.
        if (child->isPostWaitRunning())
            return false;
    }

    return ! childRuns;
}

void CueGroup::removeCue (Cue* cue, bool deleteIt)
{
    // A cue that is not a direct child gives index -1, for which removeChildAt removes nothing and
    // only sends the change message.
    removeChildAt (children.indexOf (cue), deleteIt);
}

//==============================================================================
Cue* CueGroup::getChildById (juce::int32 uid) const
{
    // OwnedArray returns null for an index out of range, so the -1 of a failed search becomes a
    // null cue.
    return children[indexOfChildById (uid)];
}

int CueGroup::indexOfChildById (juce::int32 uid) const
{
    // 0 stands for no cue, as in the unset ids of a CueControlCue, so it must not match a child.
    if (uid == 0)
        return -1;

    for (int i = 0; i < children.size(); ++i)
        if (children.getUnchecked (i)->getUid() == uid)
            return i;

    return -1;
}

// Tests a child before going into it: with rows 1 (holding 1.1) and 2 the order is 1, 1.1, 2, and
// the first match ends the search at every level.
template<typename Matches>
Cue* CueGroup::findDepthFirst (Matches&& matches) const
{
    for (auto* child : children)
    {
        if (matches (*child))
            return child;

        if (auto* group = dynamic_cast<CueGroup*> (child))
            if (auto* found = group->findDepthFirst (matches))
                return found;
    }

    return nullptr;
}

Cue* CueGroup::findCueById (juce::int32 uid) const
{
    return findDepthFirst ([uid] (const Cue& cue) { return cue.getUid() == uid; });
}

Cue* CueGroup::findCueByNumber (const juce::String& number) const
{
    if (! number.containsNonWhitespaceChars())
        return nullptr;

    return findDepthFirst ([&number] (const Cue& cue) { return cue.getCueNumber() == number; });
}

void CueGroup::setGroupMode (bool shouldStepIn)
{
    stepIn.store (shouldStepIn);
    sendChangeMessage();
}

CueGroup* CueGroup::getFirstChildGroup() const
{
    for (auto* child : children)
        if (child->isGroup())
            return dynamic_cast<CueGroup*> (child);

    return nullptr;
}

//==============================================================================
void CueGroup::insertCue (Cue* cue, int index, bool renumber)
{
    // The array owns its cues, so a cue inserted twice would be deleted twice.
    if (cue != nullptr && ! children.contains (cue))
    {
        // An index at or past the end becomes -1, which OwnedArray takes as append. The parent is
        // set under the same lock, so the timer thread never sees the child in the array without
        // it.
        editStructure (*this, [&] (CueList*) {
            children.insert (index < children.size() ? index : -1, cue);
            cue->parentGroup = this;
        });

        // Only a cue that already has a number gets a new one, so copied actions stay without. The
        // number is the place itself, as in insertNewCue: place 3 in group 4 gives "4.3".
        if (renumber && cue->getCueNumber().isNotEmpty())
            cue->setCueNumber (numberFor (index));

        // A cue that comes in from elsewhere (a copy, a move from another
        // list) brings active triggers that must fire here now.
        if (getParentCueList() != nullptr)
        {
            // Writing the flag back leaves the setting as it is; the call is made so that active
            // triggers register with the list, which they can find only now that the parent is
            // set.
            forEachCueIn (*cue, [] (Cue& inside) {
                inside.getMidiTrigger().setActive (inside.getMidiTrigger().isActive());
                inside.getOscTrigger().setActive (inside.getOscTrigger().isActive());
            });
        }
    }

    sendChangeMessage();
}

CueGroup* CueGroup::insertNewCue (int index)
{
    return insertNewCueAt (index + 1, index);
}

CueGroup* CueGroup::insertNewCueBefore (int index)
{
    // Both arguments are the place here, while insertNewCue passes a place one higher. With three
    // rows, index 9 becomes 3 and gives "Cue 4" at the end; insertNewCue (2) uses the same place
    // but gives "Cue 3".
    index = juce::jlimit (0, children.size(), index);
    return insertNewCueAt (index, index);
}

CueGroup* CueGroup::insertNewCueAt (int place, int index)
{
    auto* group = new CueGroup();
    group->setCueNumber (numberFor (index + 1));
    group->setName ("Cue " + juce::String (index + 1));
    // The number is already set; renumbering would replace it with one made from the place,
    // turning 2 into 1 for a cue put before row 1.
    insertCue (group, place, false);
    return group;
}

juce::String CueGroup::numberFor (int count) const
{
    const auto ownNumber = getCueNumber();
    return ownNumber.isNotEmpty() ? ownNumber + "." + juce::String (count) : juce::String (count);
}

Cue* CueGroup::insertCopyOf (CueGroup* group, Cue* cue, int index)
{
    if (group == nullptr || cue == nullptr)
        return nullptr;

    // insertCue registers the copy's active triggers, its children's too.
    auto* copy = cue->clone();
    group->insertCue (copy, index, true);
    return copy;
}

void CueGroup::removeChildAt (int index, bool deleteIt)
{
    std::unique_ptr<Cue> removed;

    if (juce::isPositiveAndBelow (index, children.size()))
    {
        editStructure (*this, [&] (CueList* list) {
            auto* child = children.getUnchecked (index);

            // Whether it is deleted or moves on, nothing of this list may
            // fire or step it any more.
            if (list != nullptr)
                forEachCueIn (*child, [list] (Cue& inside) { list->forgetCue (inside); });

            children.removeObject (child, false);
            child->parentGroup = nullptr;

            if (deleteIt)
                removed.reset (child);
        });
    }

    removed.reset(); // deleted outside the lock: nothing can reach it now
    sendChangeMessage();
}

void CueGroup::collectCuesOfType (int typeId, bool includeGroups, juce::ValueTree out) const
{
    for (auto* child : children)
    {
        if (child->getTypeId() == typeId)
        {
            out.appendChild (juce::ValueTree ("ChildCue", { { "Name", child->getDisplayName() }, { "Id", child->getUid() } }), nullptr);
        }
        else if (auto* group = dynamic_cast<CueGroup*> (child))
        {
            if (includeGroups)
                out.appendChild (juce::ValueTree ("ChildCue", { { "Name", child->getDisplayName() }, { "Id", child->getUid() }, { "IsGroup", true } }), nullptr);

            group->collectCuesOfType (typeId, includeGroups, out);
        }
    }
}

Cue* CueGroup::findFollowingCue (CueGroup* group, Cue* cue, bool comingUp)
{
    // Say step-in group 2 holds sub-groups 2.1 and 2.2, and row 3 follows. After 2 comes 2.1, then
    // its sibling 2.2. After 2.2 the search climbs to 2 with comingUp set, so it does not enter 2
    // again but takes its sibling 3. After the last row it climbs to the list, which has no
    // parent, and the loop ends with null.
    while (cue != nullptr && group != nullptr)
    {
        // A step-in group continues with its first sub-group; one without any
        // continues with its own next sibling, like a fire-all group.
        if (! comingUp)
            if (auto* stepInGroup = dynamic_cast<CueGroup*> (cue); stepInGroup != nullptr && stepInGroup->getGroupMode())
                if (auto* firstSubGroup = stepInGroup->getFirstChildGroup())
                    return firstSubGroup;

        const auto index = group->children.indexOf (cue);

        if (index >= 0 && index < group->children.size() - 1)
            return group->children.getUnchecked (index + 1);

        cue = cue->getParent();
        group = cue != nullptr ? cue->getParent() : nullptr;
        comingUp = true;
    }

    return nullptr;
}
