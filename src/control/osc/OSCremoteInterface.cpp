// The remote-control interface of OSCcontroller: what clients may ask of the
// program by address keyword, and what the controller tells them. The
// addresses, argument types and orders are what OSC clients rely on.

#include "control/osc/OSCcontroller.h"
#include "control/osc/OscRemoteHost.h"
#include "control/RemoteCommand.h"
#include "cues/Cue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/DataModule.h"

#include <cmath>
#include <limits>

OscRemoteHost& OscRemoteHost::get()
{
    static OscRemoteHost host;
    return host;
}

namespace
{
    // A float from outside as an integer: rounded (ties to even) or cut
    // toward zero. NaN and values beyond the int range give nothing rather
    // than an undefined conversion.
    std::optional<int> toInt (float value, bool round)
    {
        const auto whole = round ? std::nearbyint (value) : std::trunc (value);

        if (! std::isfinite (whole) || whole < (float) std::numeric_limits<int>::min()
            || whole >= (float) std::numeric_limits<int>::max())
            return std::nullopt;

        return (int) whole;
    }

    // A list or cue number: an int as its decimal text, a float made an
    // integer first, a string as it is; other types name nothing.
    std::optional<juce::String> numberText (const juce::OSCArgument& argument, bool roundFloat, bool acceptFloat = true)
    {
        if (argument.isInt32())
            return juce::String (argument.getInt32());

        if (argument.isString())
            return argument.getString();

        if (argument.isFloat32() && acceptFloat)
            if (const auto whole = toInt (argument.getFloat32(), roundFloat))
                return juce::String (*whole);

        return std::nullopt;
    }

    // The integer at the end of an address: its digits, negative after a
    // "-", 0 when it ends in no digit.
    juce::int64 trailingInteger (const juce::String& address)
    {
        int start = address.length();

        while (start > 0 && juce::CharacterFunctions::isDigit (address[start - 1]))
            --start;

        const auto digits = address.substring (start);

        if (digits.isEmpty())
            return 0;

        // More digits than any index has are no index.
        const auto value = digits.length() > 12 ? std::numeric_limits<juce::int64>::max() : digits.getLargeIntValue();
        return start > 0 && address[start - 1] == '-' ? -value : value;
    }

    juce::OSCMessage nameAndIndex (const char* address, const juce::String& name, int index)
    {
        juce::OSCMessage message { juce::OSCAddressPattern (address) };
        message.addString (name);
        message.addInt32 (index);
        return message;
    }
}

//==============================================================================
void OSCcontroller::handleApiMessage (const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();

    // Of these, the first keyword found applies.
    if (address.contains ("/GlobalSnapshots/Recall"))
    {
        recallSnapshotFrom (message);
    }
    else if (address.contains ("/GlobalSnapshots/Refresh"))
    {
        sendSnapshotNames();
    }
    else if (address.contains ("/Cue/Recall"))
    {
        if (! recallCueFrom (message))
            return;
    }
    else if (address.contains ("/ViewSets/Recall"))
    {
        recallViewSetFrom (address, message);
    }
    else if (address.contains ("/ViewSets/Refresh"))
    {
        if (! senderConnected)
            return;

        sendViewSets();
    }
    else if (address.contains ("/Init"))
    {
        sendFullState();
    }

    if (address.contains ("/Command/"))
        invokeCommandFor (message.getAddressPattern());
    else if (address.contains ("/StatusPoll"))
        replyLoad();
}

void OSCcontroller::recallSnapshotFrom (const juce::OSCMessage& message)
{
    auto* data = getDataModule();
    auto* snapshots = data != nullptr ? data->getGlobalSnapshotList() : nullptr;

    if (snapshots == nullptr || message.size() != 1)
        return;

    const auto& argument = message[0];

    if (argument.isString())
    {
        snapshots->recallSnapshotByName (argument.getString());
        return;
    }

    std::optional<int> index;

    if (argument.isInt32())
        index = argument.getInt32();
    else if (argument.isFloat32())
        index = toInt (argument.getFloat32(), true);

    if (index && *index >= 0 && *index < snapshots->getNumSnapshots())
        snapshots->recallSnapshot (snapshots->getSnapshot (*index));
}

// Fires the cue without moving the list's next cue. Returns false when the
// message is done: no list could be chosen.
bool OSCcontroller::recallCueFrom (const juce::OSCMessage& message)
{
    auto* data = getDataModule();
    auto* cues = data != nullptr ? data->getCueListManager() : nullptr;

    if (message.size() != 1 && message.size() != 2)
        return true;

    if (cues == nullptr)
        return false;

    CueList* list = nullptr;
    std::optional<juce::String> cueNumber;

    if (message.size() == 2)
    {
        if (const auto listNumber = numberText (message[0], true, false))
            list = cues->getCueListByNumber (*listNumber);

        cueNumber = numberText (message[1], true);
    }
    else
    {
        cueNumber = numberText (message[0], false);
    }

    if (list == nullptr)
        list = cues->getArmedList();

    if (list == nullptr)
        return false;

    if (cueNumber)
        if (auto* cue = list->findCueByNumber (*cueNumber))
            list->fireCue (cue, false);

    return true;
}

void OSCcontroller::recallViewSetFrom (const juce::String& address, const juce::OSCMessage& message)
{
    if (address.contains ("/ViewSets/Recall/"))
    {
        recallViewSet (trailingInteger (address));
        return;
    }

    if (message.size() != 1)
        return;

    if (message[0].isInt32())
        recallViewSet (message[0].getInt32());
    else if (message[0].isFloat32())
        if (const auto index = toInt (message[0].getFloat32(), true))
            recallViewSet (*index);
}

// -1 means the first view set and the count the last, as the window manager
// reads them; any other index outside the list is ignored here, so nothing
// out of range reaches the window manager.
void OSCcontroller::recallViewSet (juce::int64 index)
{
    const auto& host = OscRemoteHost::get();

    if (! host.hasViewSets())
        return;

    const auto count = host.numViewSets();

    if (count <= 0 || index < -1 || index > count)
        return;

    host.recallViewSet ((int) juce::jlimit<juce::int64> (0, count - 1, index));
}

void OSCcontroller::invokeCommandFor (const juce::OSCAddressPattern& pattern)
{
    const auto& host = OscRemoteHost::get();
    auto* commands = host.commands;

    if (commands == nullptr)
        return;

    for (const auto& entry : commandAddresses)
    {
        if (pattern.matches (entry.address))
        {
            // The first match still ends the search: a wildcard meant for
            // Quit runs nothing rather than some other command.
            if (pattern.containsWildcards() && host.exactAddressOnly.contains (entry.command))
            {
                juce::Logger::writeToLog (getName() + ": " + pattern.toString() + " would run " + entry.address.toString()
                                          + ", which only its exact address runs");
                return;
            }

            // Run as one from outside: the command may not open a window
            // that holds the keyboard. The manager is looked up again then,
            // as the program may be ending.
            RemoteCommand::post ([id = entry.command] {
                if (auto* manager = OscRemoteHost::get().commands)
                    manager->invoke (juce::ApplicationCommandTarget::InvocationInfo (id), false);
            });
            return;
        }
    }
}

void OSCcontroller::replyLoad()
{
    auto* data = getDataModule();

    if (data == nullptr)
        return;

    // The load of this moment counts too: a poll soon after the last one
    // may come before the next sample.
    data->sampleProcessingLoad();
    const auto load = data->getAndResetPeakLoad();

    if (load > 0.0)
        juce::OSCSender::send (juce::OSCMessage (juce::OSCAddressPattern ("/DSPmeter"), (float) std::round (load * 100.0)));
}

//==============================================================================
void OSCcontroller::buildCommandAddresses()
{
    commandAddresses.clear();
    auto* commands = OscRemoteHost::get().commands;

    if (commands == nullptr)
        return;

    for (int i = 0; i < commands->getNumCommands(); ++i)
    {
        const auto* info = commands->getCommandForIndex (i);

        if (info == nullptr)
            continue;

        const auto text = "/Command/" + info->categoryName.removeCharacters (" ") + "/"
                          + info->shortName.removeCharacters (" /");

        // A name with characters OSC addresses cannot hold gets no address;
        // the other commands keep theirs.
        try
        {
            commandAddresses.push_back ({ juce::OSCAddress (text), info->commandID });
        }
        catch (const juce::OSCFormatError&)
        {
        }
    }
}

juce::String OSCcontroller::getCommandAddress (int index) const
{
    return juce::isPositiveAndBelow (index, (int) commandAddresses.size()) ? commandAddresses[(size_t) index].address.toString()
                                                                          : juce::String();
}

//==============================================================================
void OSCcontroller::sendFeedbackMessage (const juce::OSCMessage& message)
{
    if (senderConnected)
        juce::OSCSender::send (message);
}

void OSCcontroller::sendFullState()
{
    if (! senderConnected)
        return;

    sendViewSets();
    sendSnapshotNames();
}

void OSCcontroller::sendViewSets()
{
    const auto& host = OscRemoteHost::get();

    if (! host.hasViewSets())
        return;

    for (int i = 0; i < host.numViewSets(); ++i)
        sendFeedbackMessage (nameAndIndex ("/ViewSets/Update", host.viewSetName (i), i));
}

void OSCcontroller::sendSnapshotNames()
{
    auto* data = getDataModule();
    auto* snapshots = data != nullptr ? data->getGlobalSnapshotList() : nullptr;

    if (snapshots == nullptr)
        return;

    for (int i = 0; i < snapshots->getNumSnapshots(); ++i)
        sendFeedbackMessage (nameAndIndex ("/GlobalSnapshots/Name", snapshots->getSnapshot (i)->getName(), i));
}

void OSCcontroller::sendCueListState()
{
    auto* data = getDataModule();
    auto* cues = data != nullptr ? data->getCueListManager() : nullptr;

    if (cues == nullptr)
        return;

    sendFeedbackMessage (juce::OSCMessage (juce::OSCAddressPattern ("/CueLists/NextCue"), cues->getNextCueName()));
    sendFeedbackMessage (juce::OSCMessage (juce::OSCAddressPattern ("/CueLists/ActiveCue"), cues->getLastFiredCueName()));
}

void OSCcontroller::globalSnapshotAdded (GlobalSnapshot* snapshot)
{
    auto* snapshots = getDataModule()->getGlobalSnapshotList();
    sendFeedbackMessage (nameAndIndex ("/GlobalSnapshots/Added", snapshot->getName(), snapshots->indexOf (snapshot)));
}

void OSCcontroller::globalSnapshotRemoved (GlobalSnapshot* snapshot)
{
    auto* snapshots = getDataModule()->getGlobalSnapshotList();
    sendFeedbackMessage (nameAndIndex ("/GlobalSnapshots/Removed", snapshot->getName(), snapshots->indexOf (snapshot)));
}

void OSCcontroller::globalSnapshotChanged()
{
    sendFeedbackMessage (juce::OSCMessage (juce::OSCAddressPattern ("/GlobalSnapshots/Changed")));
}

void OSCcontroller::globalSnapshotsCleared()
{
    sendFeedbackMessage (juce::OSCMessage (juce::OSCAddressPattern ("/GlobalSnapshots/Cleared")));
}

void OSCcontroller::globalSnapshotRecalled (GlobalSnapshot* snapshot, int index)
{
    sendFeedbackMessage (nameAndIndex ("/GlobalSnapshots/Recalled", snapshot != nullptr ? snapshot->getName() : juce::String(), index));
}

void OSCcontroller::globalSnapshotMoved()
{
    sendFeedbackMessage (juce::OSCMessage (juce::OSCAddressPattern ("/GlobalSnapshots/Moved")));
}

void OSCcontroller::globalSnapshotRenamed (int index, juce::String name)
{
    sendFeedbackMessage (nameAndIndex ("/GlobalSnapshots/Name", name, index));
}

void OSCcontroller::actionListenerCallback (const juce::String& message)
{
    if (message == "ViewSetAdded" || message == "ViewSetRemoved" || message == "ViewSetsClear" || message == "ViewSetRename")
    {
        sendFeedbackMessage (juce::OSCMessage (juce::OSCAddressPattern ("/ViewSets/Changed")));
    }
    else if (message == "ViewSetRecalled")
    {
        const auto& host = OscRemoteHost::get();
        sendFeedbackMessage (juce::OSCMessage (juce::OSCAddressPattern ("/ViewSets/Recall"),
                                               (juce::int32) (host.activeViewSet != nullptr ? host.activeViewSet() : -1)));
    }
}

void OSCcontroller::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* data = getDataModule();
    auto* cues = data != nullptr ? data->getCueListManager() : nullptr;

    if (cues != nullptr && source == &cues->getCueListNotifier())
        sendCueListState();
    else
        KsController::changeListenerCallback (source);
}
