/*
 * Gives a snapshot its starting id, empties the weak references to it on destruction and asks
 * before an update.
 */
#include "processors/snapshots/SnapshotBase.h"

#include "processors/snapshots/SnapshotDialogs.h"
#include "storage/AppSettings.h"

SnapshotBase::SnapshotBase() : uId (juce::Time::getMillisecondCounter())
{
}

SnapshotBase::~SnapshotBase()
{
    masterReference.clear();
}

bool SnapshotBase::confirmUpdate() const
{
    // With no hook to ask, the update goes ahead.
    if (! settings::getBool ("PluginSnapshotConfirm", true) || SnapshotDialogs::confirm == nullptr)
        return true;

    return SnapshotDialogs::confirm ("Update Snapshot", "Do you want to update " + name + "?");
}
