#include "app/commands/AppCommands.h"
#include "app/main/AppServices.h"
#include "app/panels/KSPanelManager.h"
#include "app/main/UiComponent.h"
#include "control/ControllerManager.h"
#include "control/RemoteCommand.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "project/WorkspaceManager.h"
#include "storage/AppSettings.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/wire/GraphView.h"

using namespace AppCommands;

namespace
{
// Whether a command that opens a window holding the keys (its entry's
// holdsTheKeys) opens it as the project stands: some open theirs only now
// and then. Exit is in none: its question stays, since whoever sent it asked
// for the program to end.
bool opensItsWindowNow (juce::CommandID id, const KsProject& project, bool pluginSelected)
{
    const auto asksToSave = project.hasUnsavedChanges() && settings::getBool ("ShowSaveDialogOnClose", true);

    switch (id)
    {
        case newProject: return asksToSave || KsProject::getTemplatesFolder().isDirectory();
        case saveProject: return ! project.getProjectFile().existsAsFile();
        case closeProject: return asksToSave;
        case removePlugin: return pluginSelected;
        default: return true;
    }
}
} // namespace

juce::ApplicationCommandTarget* UiComponent::getNextCommandTarget()
{
    // The target of the keyboard focus, unless the walk would come back here
    // (the focus inside this component, or on the window around it): then the
    // walk ends, and the framework asks the application last, so that its
    // own commands (Quit) stay reachable.
    auto* target = juce::ApplicationCommandManager::findDefaultComponentTarget();

    if (target == this || target == dynamic_cast<juce::ApplicationCommandTarget*> (getTopLevelComponent()))
        return nullptr;

    return target;
}

void UiComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& entry : AppCommands::getTable())
        commands.add (entry.id);

    // Registered after the main ones, so a key both claim stays with those.
    pluginWindowManager->getAllCommands (commands);
    workspaceManager->getAllCommands (commands);
}

void UiComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (! AppCommands::describe (id, info))
    {
        pluginWindowManager->getCommandInfo (id, info);

        if (info.shortName.isEmpty())
            workspaceManager->getCommandInfo (id, info);

        return;
    }

    auto* core = dataModule->getAudioCore();
    bool ticked = false;

    switch (id)
    {
        case fullScreen: ticked = isFullScreen(); break;
        case startStopTransport: ticked = core->isPlaying(); break;
        case midiClockSync: ticked = core->isMidiClockActive(); break;
        case chainsView:
        case liveCueListView:
        case patchView:
        case AppCommands::wireView: ticked = viewMode == getViewModeOf (id); break;
        case quickAssign: ticked = dataModule->getControllerManager()->isLearnMode(); break;

        default:
            if (auto* panel = panelManager->getPanelForCommand (id))
                ticked = panel->isVisible();
            break;
    }

    info.setTicked (ticked);
    info.setActive (isCommandAvailable (id));
}

bool UiComponent::isCommandAvailable (juce::CommandID id) const
{
    switch (id)
    {
        case chainsView:
        case liveCueListView:
        case patchView:
        case AppCommands::wireView: return getViewForMode (getViewModeOf (id)) != nullptr;

        case zoomInWireView:
        case zoomOutWireView: return getViewForMode (getViewModeOf (AppCommands::wireView)) != nullptr;

        case audioRoutingPanel:
        case midiPanel:
        case snapshotPanel:
        case presetPanel:
        case navigatorPanel:
        case cueListPanel:
        case globalSnapshotsPanel:
        case transportPanel:
        case workspacePanel: return panelManager->getPanelForCommand (id) != nullptr;

        default: return true;
    }
}

bool UiComponent::refuseWhileBusy (juce::CommandID id)
{
    // The panic stops change nothing a save keeps.
    if (id == stopAllCues || id == midiPanic || ! dataModule->getProject()->isClosingOrLoading())
        return false;

    const auto name = commandManager != nullptr ? commandManager->getNameOfCommand (id) : juce::String (id);
    const auto remote = RemoteCommand::isRunning();
    ProjectDialogs::tell (remote ? "Remote command not run" : "Command not run",
                          "\"" + name + "\"" + (remote ? " came from a remote control and" : "")
                              + " was not run: commands given while a project closes or loads run nothing, so that nothing changes "
                                "the show under the load. Give it again once the project is open.");
    return true;
}

bool UiComponent::perform (const InvocationInfo& info)
{
    const auto id = info.commandID;

    // Before any target runs it: the view sets' and the workspaces' commands
    // edit the show as well.
    if (refuseWhileBusy (id))
        return true;

    if (AppCommands::find (id) == nullptr)
        return pluginWindowManager->perform (info) || workspaceManager->perform (info);

    // A command whose view or window is not there (isCommandAvailable) shows
    // disabled and is never invoked; called directly it does nothing.
    if (! isCommandAvailable (id))
        return true;

    auto* project = dataModule->getProject();
    auto* core = dataModule->getAudioCore();

    if (const auto* entry = AppCommands::find (id);
        RemoteCommand::isRunning() && entry->holdsTheKeys != nullptr && opensItsWindowNow (id, *project, getSelectedPlugin() != nullptr))
    {
        RemoteCommand::refuse (entry->shortName, entry->holdsTheKeys);
        return true;
    }

    switch (id)
    {
        case newProject: project->newProject(); break;
        case openProject: project->showOpenProjectDialog(); break;
        case saveProject: project->saveProject(); break;
        case saveProjectAs: project->saveProjectAs(); break;
        case closeProject: project->newEmptyProject(); break;
        case renameProject: project->renameProject(); break;
        case saveAsTemplate: project->saveAsTemplate(); break;

        case exitProgram:
            // The close button's path: the window's state is stored, then the
            // application is asked to quit.
            if (auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelMainWindow()))
                window->closeButtonPressed();
            break;

        case midiPanic: dataModule->midiPanic(); break;
        case fullScreen: toggleFullScreen(); break;

        case audioRoutingPanel:
        case midiPanel:
        case snapshotPanel:
        case presetPanel:
        case navigatorPanel:
        case cueListPanel:
        case globalSnapshotsPanel:
        case transportPanel:
        case workspacePanel:
            // A docked panel's column stacks its shown panels again.
            if (auto* panel = panelManager->getPanelForCommand (id))
                panel->toggleVisibility();
            break;

        case duplicatePlugin:
            if (auto* plugin = getSelectedPlugin())
            {
                std::shared_ptr<PluginContainer> copy;
                dataModule->duplicateProcessor (copy, plugin);
            }
            break;

        case removePlugin:
            if (auto* plugin = getSelectedPlugin())
                dataModule->removePlugin (plugin, true);
            break;

        case startStopTransport: core->setPlaying (! core->isPlaying()); break;
        case returnToZero: core->rewind(); break;
        case tempoTap:
        {
            // The tempo the taps set is saved with the project; a tap that
            // sets none yet is no edit.
            const auto before = core->getGraphProcessor()->getTempo();
            core->tapTempo();

            if (core->getGraphProcessor()->getTempo() != before)
                dataModule->getProject()->setChanged();

            break;
        }
        case midiClockSync:
            core->setMidiClockActive (! core->isMidiClockActive());
            dataModule->getProject()->setChanged();
            break;

        case chainsView:
        case liveCueListView:
        case patchView:
        case AppCommands::wireView: setViewMode (getViewModeOf (id)); break;

        case addNewChain: core->getChainManager()->addNewChain(); break;

        // About the graph's own origin, as Alt+wheel on it zooms.
        case zoomInWireView: getGraphView()->zoomIn(); break;
        case zoomOutWireView: getGraphView()->zoomOut(); break;

        case addGlobalSnapshot:
        case updateGlobalSnapshot:
        case recallNextGlobalSnapshot:
        case recallPreviousGlobalSnapshot: performGlobalSnapshotCommand (id); break;

        case fireNextCue:
        case stopAllCues:
        case stepUp:
        case stepDown:
        case firePreviousCue:
        case goToTop: performCueCommand (id); break;

        case pluginManager: showPluginManager(); break;
        case audioMidiOptions: showAudioMidiOptions(); break;
        case programOptions: showProgramOptions(); break;
        case projectOptions: showProjectOptions(); break;
        case keyboardShortcuts: showKeyboardShortcuts(); break;
        case performanceMonitor: showPerformanceMonitor(); break;
        case controllerSetup: showControllerSetup(); break;
        case controllerMapping: showControllerMapping(); break;

        case quickAssign:
        {
            auto* controllers = dataModule->getControllerManager();
            controllers->setLearnMode (! controllers->isLearnMode());
            break;
        }

        default: break;
    }

    return true;
}

bool UiComponent::performGlobalSnapshotCommand (juce::CommandID id)
{
    auto* snapshots = dataModule->getGlobalSnapshotList();

    if (snapshots == nullptr)
        return false;

    switch (id)
    {
        case addGlobalSnapshot: snapshots->createSnapshotWithDialog ({}); break;

        case updateGlobalSnapshot: snapshots->updateCurrentSnapshot(); break;

        // Neither wraps around an end of the list.
        case recallNextGlobalSnapshot: snapshots->recallNextSnapshot(); break;
        case recallPreviousGlobalSnapshot: snapshots->recallPreviousSnapshot(); break;
        default: return false;
    }

    return true;
}

bool UiComponent::performCueCommand (juce::CommandID id)
{
    auto* cueLists = dataModule->getCueListManager();

    // Every running cue of every list, armed or not; the manager stops them
    // in one pass under the cue engine's lock.
    if (id == stopAllCues)
    {
        cueLists->stopAllCues();
        return true;
    }

    auto* armed = cueLists->getArmedList();

    if (armed == nullptr)
        return false;

    switch (id)
    {
        case fireNextCue: armed->go(); break;
        case stepUp: armed->moveNextCueUp(); break;
        case stepDown: armed->moveNextCueDown(); break;
        case firePreviousCue: armed->firePrevious(); break;
        case goToTop: armed->setFirstCueAsNext(); break;
        default: return false;
    }

    return true;
}
