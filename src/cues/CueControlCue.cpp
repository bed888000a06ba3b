/*
 * Runs one command on a cue list chosen by id: advance it, fire one of its cues, set its next cue
 * or arm it. tick looks up list and cue afresh on each run, extends the fire chain that led here
 * with this cue, and hands the result to go or fireCue. Before either call isOnChain tests the
 * candidate, which keeps control cues from firing each other without end. Each path returns true,
 * so the action takes a single step.
 */
#include "cues/CueControlCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "storage/ObjectIds.h"
#include "project/DataModule.h"

CueControlCue::CueControlCue()
    : CueAction (typeIdValue)
{
    updateDefaultName();
}

CueControlCue::~CueControlCue() = default;

void CueControlCue::updateDefaultName()
{
    static const char* const names[] { "Go Next", "Fire Cue", "Set Next Cue", "Arm List" };

    // A number outside the table keeps the current default name.
    if (juce::isPositiveAndBelow (controlAction, (int) std::size (names)))
        setDefaultName (names[controlAction]);
}

void CueControlCue::setControlAction (int action)
{
    controlAction = action;
    updateDefaultName();
    sendChangeMessage();
}

void CueControlCue::setExternalListId (juce::int32 id)
{
    externalListId = id;
    sendChangeMessage();
}

void CueControlCue::setExternalCueId (juce::int32 id)
{
    externalCueId = id;
    sendChangeMessage();
}

bool CueControlCue::isOnChain (const Cue* cue, const FireChain& chain)
{
    // Parents of each link count too: with control cue C inside group G, firing G could run C
    // again, so G is refused. A link whose cue has been deleted reads as null and is skipped.
    for (const auto& link : chain)
        for (const Cue* c = link.get(); c != nullptr; c = c->getParent())
            if (c == cue)
                return true;

    return false;
}

bool CueControlCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule);

    if (manager == nullptr && dataModule != nullptr)
        manager = dataModule->getCueListManager();

    auto* list = manager != nullptr ? manager->getCueListById (externalListId) : nullptr;

    if (list == nullptr)
        return true;

    // The chain this cue passes on: the control cues that led to its run, then itself.
    auto chain = std::make_shared<FireChain>();

    // Copied, not extended in place, because the earlier chain is const and shared with the cue
    // that holds it.
    if (auto before = getFireChain())
        *chain = *before;

    chain->push_back (this);

    Cue* target = nullptr;

    // Looks only at the list's own children, so a cue nested in a group is not found; id 0 skips
    // the search.
    for (int i = 0; externalCueId != 0 && i < list->getNumChildren() && target == nullptr; ++i)
        if (list->getChild (i)->getUid() == externalCueId)
            target = list->getChild (i);

    switch (controlAction)
    {
        case goNext:
        {
            // GO falls back to the first cue when the list has no next one.
            auto* next = list->getNextCue() != nullptr ? list->getNextCue() : list->getChild (0);

            if (! isOnChain (next, *chain))
                list->go (chain);

            break;
        }

        case fireCue:
            // Firing from the message thread takes the cue engine lock only
            // for its short edit, so a tick is never kept waiting on us.
            if (target != nullptr && ! isOnChain (target, *chain))
                list->fireCue (target, true, chain);

            break;

        case setNextCue:
            // A null target is passed on here, unlike in the fireCue case, which needs a match.
            list->setNextCue (target);
            break;

        case armList:
            manager->armCueList (list, true);
            break;

        default:
            break;
    }

    return true;
}

Cue* CueControlCue::clone() const { return cloneAs<CueControlCue>(); }

void CueControlCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    tree.setProperty ("ExternalCueId", objectIds::toStored (externalCueId), nullptr);
    tree.setProperty ("ExternalListId", objectIds::toStored (externalListId), nullptr);
    tree.setProperty ("controlAction", controlAction, nullptr);
}

void CueControlCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId); // the stored DefaultName stands
    externalCueId = objectIds::fromStored (tree.getProperty ("ExternalCueId", 0), 0);
    externalListId = objectIds::fromStored (tree.getProperty ("ExternalListId", 0), 0);
    controlAction = (int) tree.getProperty ("controlAction", 0);
}
