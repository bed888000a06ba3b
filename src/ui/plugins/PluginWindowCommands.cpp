/*
 * Puts the plug-in window manager's commands into words, keys and actions, and moves the selection
 * through chains and plug-ins. One table describes the fixed commands; the ten view set recalls
 * are worked out from their ids instead. The command manager first collects the ids, then asks for
 * each one's text and default key, and later hands an invocation to perform, which finds the id
 * again, looks up the selection and calls the manager or the selected processor. The selection is
 * read afresh on each call, so nothing is kept here between commands.
 */
#include "ui/plugins/PluginWindowManager.h"

#include "control/RemoteCommand.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/plugins/pluginSelection.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "project/DataModule.h"

namespace
{
// One row of the command table. The texts are untranslated literals, translated when the command
// info is asked for. A row can stop after its category: the defaults then mean no key and no
// refusal.
struct CommandText
{
    juce::CommandID id;
    const char* shortName;
    const char* description;
    const char* category;
    int keyCode = 0; // 0: no default key
    int modifiers = 0;
    // What it opens that holds the keyboard until answered; null for none.
    // Such a command coming from outside runs nothing and says why.
    const char* holdsTheKeys = nullptr;
};

// The framework's command modifier is Ctrl on Windows and Linux and Cmd on macOS, so the default
// keys follow the platform.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// In registration order. Two of them share Ctrl+Shift+M: the key mapping set
// gives a key to the command registered first, the snapshot one.
const CommandText fixedCommands[] = {
    { PluginWindowManager::showHideSelectedPlugin, "Show/Hide selected plugin", "Show/Hide selected plugin's editor", "Plugin Windows", 'e', ctrl },
    { PluginWindowManager::toggleProcessingOfSelected, "Enable Processing on selected plugin", "Enable/Disable processing on selected plugin", "Selected Plugin" },
    { PluginWindowManager::toggleBypassOfSelected, "Enable Bypass on selected plugin", "Enable/Disable bypass on selected plugin", "Selected Plugin" },
    { PluginWindowManager::toggleAudioMuteOfSelected, "Enable Audio Mute on selected plugin", "Enable/Disable Audio Mute on selected plugin", "Selected Plugin" },
    { PluginWindowManager::toggleMidiMuteOfSelected, "Enable MIDI Mute on selected plugin", "Enable/Disable MIDI Mute on selected plugin", "Selected Plugin" },
    { PluginWindowManager::toggleIsolateOfSelected, "Enable ISO-Mode on selected plugin", "Enable/Disable ISO-Mode on selected plugin", "Selected Plugin" },
    { PluginWindowManager::updateActiveSnapshot, "Update Active Snapshot", "Update the active snapshot of the selected plugin", "Selected Plugin", 'u', ctrl },
    { PluginWindowManager::createPluginSnapshot, "Create New Plugin Snapshot", "Create a new plugin snapshot with the current settings of the selected plugin", "Selected Plugin", 'm', ctrl | shift, "it asks for the snapshot's name" },
    { PluginWindowManager::renameActiveSnapshot, "Rename Active Snapshot", "Rename the active snapshot of the selected plugin", "Selected Plugin", 0, 0,
      "it asks for the snapshot's name" },
    { PluginWindowManager::addNewViewSet, "Add a new ViewSet", "Create a new ViewSet. A ViewSet can save and recall the position and visibility of plugin windows", "Selected Plugin", 'm', ctrl | shift },
    { PluginWindowManager::togglePluginWindows, "Toggle Plugin Windows", "Show or hide all the plugin windows in the current View Set", "Plugin Windows", 't', ctrl },
    { PluginWindowManager::sendAllToBack, "Send all to back", "Make all the plugin windows go behind other windows", "Plugin Windows" },
    { PluginWindowManager::sendAllToFront, "Send all to front", "Bring all the plugin windows to the foreground", "Plugin Windows" },
    { PluginWindowManager::selectNextChainCommand, "Select Next Chain", "Select the next chain", "Plugin Windows", juce::KeyPress::downKey, ctrl },
    { PluginWindowManager::selectPreviousChainCommand, "Select Previous Chain", "Select the chain above", "Plugin Windows", juce::KeyPress::upKey, ctrl },
    { PluginWindowManager::selectNextPluginCommand, "Select Next Plugin", "Select Next Plugin", "Plugin Windows", juce::KeyPress::rightKey, ctrl },
    { PluginWindowManager::selectPreviousPluginCommand, "Select Previous Plugin", "Select Previous Plugin", "Plugin Windows", juce::KeyPress::leftKey, ctrl },
};

// A linear search by id. The pointer leads into the static table, so it stays valid; null means a
// recall command or an id that is not in the table.
const CommandText* findFixed (juce::CommandID id)
{
    for (const auto& entry : fixedCommands)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

// The view set a recall command names (0 to 9), or -1.
int viewSetIndexOf (juce::CommandID id)
{
    // The recall ids are consecutive, so the distance from the first is the view set's index:
    // 0x100653 gives 2 and 0x10065A gives 9. The fixed id 0x100660 gives 15 and 0x100600 a
    // negative number; both are out of range and become -1.
    const auto k = id - PluginWindowManager::recallFirstViewSet;
    return juce::isPositiveAndBelow (k, (int) PluginWindowManager::numViewSetRecallCommands) ? k : -1;
}

// Null for no processor as well as for one that is not a plug-in, such as a chain, so callers need
// only one check.
PluginContainer* commandPluginOf (KsProcessorBase* processor)
{
    return dynamic_cast<PluginContainer*> (processor);
}

// The plug-in's owning chain when it lives inside one.
ProcessorChain* owningChainOf (PluginContainer* plugin)
{
    return plugin != nullptr && plugin->isInsideChain() ? plugin->getOwnerChain() : nullptr;
}

// Compares addresses, not contents: the snapshot list's calls take a position, while its current
// snapshot is known by pointer.
int indexOfSnapshot (const SnapshotListBase& list, const SnapshotBase* snapshot)
{
    for (int i = 0; i < list.getNumSnapshots(); ++i)
        if (list.getSnapshot (i) == snapshot)
            return i;

    return -1;
}
} // namespace

void PluginWindowManager::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // The fixed commands go in before the recalls, in table order, which is what decides who gets
    // a shared key.
    for (const auto& entry : fixedCommands)
        commands.add (entry.id);

    for (int k = 0; k < numViewSetRecallCommands; ++k)
        commands.add (recallFirstViewSet + k);
}

void PluginWindowManager::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (const auto* entry = findFixed (id))
    {
        info.setInfo (juce::translate (entry->shortName), juce::translate (entry->description), juce::translate (entry->category), 0);

        if (entry->keyCode != 0)
            info.addDefaultKeypress (entry->keyCode, juce::ModifierKeys (entry->modifiers));

        return;
    }

    const auto k = viewSetIndexOf (id);

    // An id that belongs to neither group leaves the info as it came.
    if (k < 0)
        return;

    // Users count view sets from 1, the code from 0.
    const auto number = juce::String (k + 1);
    info.setInfo (juce::translate ("Recall View Set ") + number, juce::translate ("Recall The Settings Of View Set #") + number,
                  juce::translate ("View Sets"), 0);
    // The remainder brings the tenth set to the 0 key: k = 0 gives '1', k = 8 gives '9' and k = 9
    // gives '0'.
    info.addDefaultKeypress ('0' + (k + 1) % 10, juce::ModifierKeys (ctrl));
}

bool PluginWindowManager::perform (const InvocationInfo& invocation)
{
    const auto id = invocation.commandID;

    if (const auto k = viewSetIndexOf (id); k >= 0)
    {
        // This check must stay: recallViewSet takes an index equal to the count as the last set.
        // With three view sets, Ctrl+4 (k = 3) would otherwise recall the third one instead of
        // doing nothing.
        if (k < getNumViewSets())
            recallViewSet (k);

        return true;
    }

    const auto* fixed = findFixed (id);

    // False is kept for ids that are not the manager's own; a known command with nothing to act on
    // still returns true.
    if (fixed == nullptr)
        return false;

    // Tested before the selection is looked at, so that a refused command changes nothing. It
    // still counts as handled.
    if (RemoteCommand::isRunning() && fixed->holdsTheKeys != nullptr)
    {
        RemoteCommand::refuse (fixed->shortName, fixed->holdsTheKeys);
        return true;
    }

    auto* selected = getSelectedProcessor();
    auto* plugin = commandPluginOf (selected);

    // A chain has no plug-in snapshots: those commands act on plug-ins only.
    auto* snapshots = plugin != nullptr ? &plugin->getSnapshotList() : nullptr;
    // Null without a plug-in or without a current snapshot, so the update and rename cases need to
    // test only this; a non-null value also means that the snapshots pointer is set.
    auto* current = snapshots != nullptr ? snapshots->getCurrentSnapshot() : nullptr;

    switch (id)
    {
        case showHideSelectedPlugin:
            if (plugin != nullptr)
                togglePluginWindow (plugin);
            break;

        case toggleProcessingOfSelected:
            // This and the four toggles after it act on the base class, so they work on a selected
            // chain as well as on a plug-in.
            if (selected != nullptr)
                selected->setProcessingEnabled (! selected->isEnabled(), true);
            break;

        case toggleBypassOfSelected:
            if (selected != nullptr)
                selected->setBypassed (! selected->isBypassed(), true);
            break;

        case toggleAudioMuteOfSelected:
            if (selected != nullptr)
                selected->setAudioMute (! selected->isAudioMuted(), true);
            break;

        case toggleMidiMuteOfSelected:
            if (selected != nullptr)
                selected->setMidiMute (! selected->isMidiMuted(), true);
            break;

        case toggleIsolateOfSelected:
            if (selected != nullptr)
                selected->setIsolated (! selected->isIsolated(), true);
            break;

        case updateActiveSnapshot:
            if (current != nullptr)
            {
                snapshots->updateSnapshot (indexOfSnapshot (*snapshots, current), true);
                snapshots->setCurrentSnapshot (current);
            }
            break;

        case createPluginSnapshot:
            if (snapshots != nullptr)
                snapshots->createSnapshot ({});
            break;

        case renameActiveSnapshot:
            if (current != nullptr)
                snapshots->renameSnapshot (indexOfSnapshot (*snapshots, current));
            break;

        // True recalls the new view set at once, so it becomes the active one.
        case addNewViewSet: addViewSet (true); break;
        case togglePluginWindows: toggleAllPluginWindows(); break;
        case sendAllToBack: sendAllWindowsToBack(); break;
        case sendAllToFront: bringAllWindowsToFront(); break;
        case selectNextChainCommand: selectNextChain(); break;
        case selectPreviousChainCommand: selectPreviousChain(); break;
        case selectNextPluginCommand: selectNextPlugin(); break;
        case selectPreviousPluginCommand: selectPreviousPlugin(); break;
        // Each row of the table has its case above. A row added without one would end here and
        // still report success.
        default: break;
    }

    return true;
}

//==============================================================================
void PluginWindowManager::selectNextChain()
{
    // From a chain this goes to the next one, and stays put when there is none. From a plug-in
    // inside a chain it goes up to that chain, which selectNextPlugin and selectPreviousPlugin
    // rely on. With no selection, or a plug-in outside any chain, nothing happens.
    auto* selected = getSelectedProcessor();

    if (auto* chain = dynamic_cast<ProcessorChain*> (selected))
    {
        if (auto* next = dataModule.getAudioCore()->getChainManager()->getNextChain (chain))
            setSelectedProcessor (next);
    }
    else if (auto* plugin = commandPluginOf (selected); plugin != nullptr && plugin->isInsideChain())
    {
        // Null (a plug-in whose chain is gone) clears the selection.
        setSelectedProcessor (owningChainOf (plugin));
    }
}

void PluginWindowManager::selectPreviousChain()
{
    auto* selected = getSelectedProcessor();

    if (auto* chain = dynamic_cast<ProcessorChain*> (selected))
    {
        if (auto* previous = dataModule.getAudioCore()->getChainManager()->getPreviousChain (chain))
            setSelectedProcessor (previous);
    }
    else if (auto* plugin = commandPluginOf (selected); plugin != nullptr && plugin->isInsideChain())
    {
        // From inside a chain, previous and next do the same: both select the owning chain.
        setSelectedProcessor (owningChainOf (plugin));
    }
}

void PluginWindowManager::selectNextPlugin()
{
    auto* selected = getSelectedProcessor();
    auto* plugins = dataModule.getPluginManager();

    if (selected == nullptr)
    {
        // With nothing selected, both directions start at the first plug-in.
        if (plugins->getNumPlugins() > 0)
            setSelectedProcessor (plugins->getPlugin (0));

        return;
    }

    if (auto* chain = dynamic_cast<ProcessorChain*> (selected))
    {
        // Going forward enters the chain at its first plug-in; a chain without one stays selected.
        if (auto* first = chain->getPlugin (0))
            setSelectedProcessor (first);

        return;
    }

    auto* plugin = commandPluginOf (selected);

    if (plugin == nullptr)
        return;

    if (plugin->isInsideChain())
    {
        auto* chain = owningChainOf (plugin);
        // In a chain of three, the plug-in at 2 asks for position 3, and the null that comes back
        // leads to the chain itself.
        auto* next = chain != nullptr ? chain->getPlugin (chain->indexOfPlugin (plugin) + 1) : nullptr;

        // Past the chain's last plug-in the chain itself comes next.
        if (next != nullptr)
            setSelectedProcessor (next);
        else
            selectNextChain();

        return;
    }

    // Outside chains the plug-in manager's list gives the order. There is no wrapping: at the last
    // plug-in the selection stays.
    const auto index = plugins->indexOfPlugin (plugin);

    if (index >= 0)
        if (auto* next = plugins->getPlugin (index + 1))
            setSelectedProcessor (next);
}

void PluginWindowManager::selectPreviousPlugin()
{
    auto* selected = getSelectedProcessor();
    auto* plugins = dataModule.getPluginManager();

    if (selected == nullptr)
    {
        if (plugins->getNumPlugins() > 0)
            setSelectedProcessor (plugins->getPlugin (0));

        return;
    }

    if (dynamic_cast<ProcessorChain*> (selected) != nullptr)
    {
        // Going back from a chain leads to the chain before it, not to a plug-in.
        selectPreviousChain();
        return;
    }

    auto* plugin = commandPluginOf (selected);

    if (plugin == nullptr)
        return;

    if (plugin->isInsideChain())
    {
        auto* chain = owningChainOf (plugin);
        PluginContainer* previous = nullptr;

        if (chain != nullptr)
        {
            // Before the first plug-in comes the chain's last one.
            auto index = chain->indexOfPlugin (plugin) - 1;

            // In a chain of three, position 0 gives -1 and wraps to 2; a lone plug-in wraps to
            // itself. So going back circles among the plug-ins, while going forward passes through
            // the chain.
            if (index < 0)
                index = chain->getNumPlugins() - 1;

            previous = chain->getPlugin (index);
        }

        // Without an owning chain there is no previous plug-in, and selectNextChain then clears
        // the selection.
        if (previous != nullptr)
            setSelectedProcessor (previous);
        else
            selectNextChain();

        return;
    }

    const auto index = plugins->indexOfPlugin (plugin);

    // Strictly above 0: the first plug-in has none before it and stays selected, as does one the
    // list does not hold.
    if (index > 0)
        if (auto* previous = plugins->getPlugin (index - 1))
            setSelectedProcessor (previous);
}
