#pragma once

#include "cues/Cue.h"

#include <utility>
#include <vector>

// A cue that owns other cues: the numbered row that holds the actions to
// perform and possibly further groups (sub-cues). Firing it starts its
// children; its action step drives their timed steps. Fire-all mode starts
// every child; step-in mode starts only the actions and leaves the sub-groups
// to be fired one by one by later GOs.
//
// Threads: the children array changes only on the message thread, under the
// cue engine lock, because the timer thread walks it (MIDI Show Control looks
// cue numbers up from the tick). The message thread reads it without the lock.
class CueGroup : public Cue
{
public:
    CueGroup();
    ~CueGroup() override;

    bool needsRepaint() override;
    bool isGroup() const override { return true; }
    int getNumChildren() const override { return children.size(); }
    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    void start (DataModule*) override;
    void stop() override;
    bool tick (CueListManager*, DataModule*) override;
    virtual void removeCue (Cue* cue, bool deleteIt);
    virtual bool canHoldActions() const { return true; }

    Cue* getChild (int index) const noexcept { return children[index]; }
    Cue* getChildById (juce::int32 uid) const;
    int indexOfChildById (juce::int32 uid) const;

    // Depth-first over every descendant, a child before its own children.
    Cue* findCueById (juce::int32 uid) const;
    // The first cue whose number is this text exactly. An empty or blank text
    // names no cue: the actions inside a cue have no number of their own, and
    // a remote recall or a GO from a desk must not fire one of them.
    Cue* findCueByNumber (const juce::String& number) const;

    bool getGroupMode() const noexcept { return stepIn.load(); }
    void setGroupMode (bool shouldStepIn);
    CueGroup* getFirstChildGroup() const;

    // Takes ownership (unless the cue already is a child). Inside a list, the
    // active triggers of the cue and of every cue inside it register there.
    void insertCue (Cue* cue, int index, bool renumber);

    // A new empty cue after the row at index, numbered and named "Cue " for
    // index + 1: in a list, rows 0, 1, 2 are followed by "3 Cue 3".
    CueGroup* insertNewCue (int index);
    // The same new cue in the gap before the row at index (past the end: the
    // gap after the last row), where a drop between rows puts it: numbered
    // and named for its own row, counted from 1.
    CueGroup* insertNewCueBefore (int index);

    // A number of this group's: its own number, a dot and count; count alone
    // in a group without a number (a list).
    juce::String numberFor (int count) const;
    // The copy, or null when there was nothing to copy or nowhere to put it.
    static Cue* insertCopyOf (CueGroup* group, Cue* cue, int index);

    // Takes the child out of the list's running cues and trigger registry,
    // and out of the array; without deleteIt the caller owns it afterwards.
    void removeChildAt (int index, bool deleteIt);

    // A flat "ChildCue" list of the cues of one type, depth first.
    void collectCuesOfType (int typeId, bool includeGroups, juce::ValueTree out) const;

    // The cue that follows `cue` (a child of `group`) once it was fired: the
    // first sub-group of a step-in group, else the next sibling, climbing out
    // of groups that end; null at the end of the list.
    static Cue* findFollowingCue (CueGroup* group, Cue* cue, bool comingUp);

    // Calls fn for cue and every cue inside it.
    template<typename Fn>
    static void forEachCueIn (Cue& cue, Fn&& fn)
    {
        fn (cue);

        if (auto* group = dynamic_cast<CueGroup*> (&cue))
            for (auto* child : group->children)
                forEachCueIn (*child, fn);
    }

private:
    CueGroup* insertNewCueAt (int place, int index);

    template<typename Matches>
    Cue* findDepthFirst (Matches&&) const;

    juce::OwnedArray<Cue> children;
    std::atomic<bool> stepIn { false };

    // Stored cues of kinds this build cannot make, with their place in the
    // stored list: they are written back as they were, so that opening and
    // saving a show loses none of them. Message thread.
    std::vector<std::pair<int, juce::ValueTree>> unsupportedItems;
};
