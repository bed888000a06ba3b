#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

class KsProcessorBase;

// One stored state of one processor (a plug-in's state, the states of a
// chain's plug-ins): named, identified, captured from the processor, recalled
// into it or faded towards it, and written to and read from a value tree.
// Cues hold snapshots by weak reference and by id; a deleted snapshot reads
// empty through every weak reference. Message thread only.
class SnapshotBase : public juce::ChangeBroadcaster
{
public:
    // Parameter index -> true: the parameter is left out of a recall or fade.
    using ParameterFilter = juce::HashMap<int, bool>;

    SnapshotBase();
    ~SnapshotBase() override;

    // Sets typeMatches for that processor.
    virtual void checkType (KsProcessorBase&) = 0;
    // Stores the processor's present state.
    virtual void capture (KsProcessorBase&, bool askConfirmation, bool notify) = 0;
    // Sets the processor to the stored state; a null filter leaves out nothing.
    virtual void recall (KsProcessorBase&, bool loadChunk, const ParameterFilter* filter) = 0;
    virtual juce::ValueTree writeToValueTree() = 0;
    // Replaces the contents from a tree; the id only with readUid.
    virtual void readFromValueTree (const juce::ValueTree&, bool readUid) = 0;
    // Moves the parameters one step towards the stored values.
    virtual void fadeStep (KsProcessorBase&, juce::Array<float> increments, const ParameterFilter* filter) = 0;
    virtual int getNumParameters() = 0;
    // 0.0 beyond the stored count.
    virtual double getParameterValue (int index) = 0;

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }
    juce::uint32 getUid() const noexcept { return uId; }
    int getOwnerId() const noexcept { return ownerId; }
    juce::int64 getUpdateTime() const noexcept { return updateTime; }
    bool doesTypeMatch() const noexcept { return typeMatches; }

protected:
    // The question before an update overwrites this snapshot, asked only while
    // the setting "PluginSnapshotConfirm" (default on) wants it: "Update
    // Snapshot", "Do you want to update <name>?". True when the update may go on.
    bool confirmUpdate() const;

    juce::String name;
    juce::int64 updateTime = 0; // milliseconds since 1970 of the last capture
    juce::uint32 uId;           // the millisecond counter at construction, unless read or made unique by the list
    int ownerId = 0;            // processor id of the processor last captured
    bool typeMatches = true;

private:
    friend class SnapshotListBase;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SnapshotBase)
    JUCE_DECLARE_NON_COPYABLE (SnapshotBase)
};
