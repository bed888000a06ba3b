#include "app/main/UiComponent.h"
#include "app/main/AppServices.h"
#include "app/commands/DialogLauncher.h"
#include "storage/AppSettings.h"
#include "storage/RegularFile.h"
#include "app/panels/KSPanelManager.h"
#include "app/commands/KeyMappingsFile.h"
#include "app/main/UiWorkspaceHost.h"
#include "app/topbar/ViewBar.h"
#include "app/topbar/ViewSetBar.h"
#include "app/main/ksMainWindow.h"
#include "app/main/MainWindow.h"
#include "control/ControllerManager.h"
#include "control/ProgramActionControl.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "control/osc/OscRemoteHost.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/plugins/pluginSelection.h"
#include "project/ProjectDialogs.h"
#include "project/WorkspaceManager.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/controllers/ControllerTopWindow.h"
#include "ui/cues/LiveCueList.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/options/AudioMidiOptionsWindow.h"
#include "ui/options/PerformanceMonitor.h"
#include "ui/options/ShortcutEditor.h"
#include "ui/options/program/ProgramOptionsWindow.h"
#include "ui/options/project/ProjectOptionsWindow.h"
#include "ui/panels/snapshots/GlobalSnapshotsPanel.h"
#include "ui/plugins/PluginManagerComp.h"
#include "ui/plugins/PluginMenuComponent.h"
#include "ui/routing/chains/ChainSettingsComp.h"
#include "ui/routing/chains/ChainViewComp.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/patchgrid/PatchGridView.h"
#include "ui/routing/wire/WireView.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/InputRefusal.h"
#include "ui/toolkit/meters/MeterUpdater.h"

UiComponent::UiComponent (DataModule::Ptr data)
    : dataModule (std::move (data))
{
    // The message thread keeps its normal priority: on Linux a thread may
    // not take back a priority it gave up, and the audio runs on threads of
    // its own.

    // The menus show current ticks and keys whenever one opens.
    if (commandManager != nullptr)
        setApplicationCommandManagerToWatch (commandManager);

    // Without the list a project's global snapshots are neither read nor
    // written: a project opened and saved again would lose them.
    dataModule->createGlobalSnapshotList (this);

    // The plug-in windows and their view sets, the first of which (id 1) is
    // recalled at once; the model reaches them through the data module.
    pluginWindowManager = std::make_unique<PluginWindowManager> (*dataModule, this);
    pluginWindowManager->addViewSet (false);
    pluginWindowManager->recallViewSet (0);
    pluginWindowManager->getViewSet (0)->setId (1);
    dataModule->addProcessorAddRemoveListener (pluginWindowManager.get());
    dataModule->setPluginWindows (pluginWindowManager.get());
    installOscViewSets (pluginWindowManager.get());

    // Workspaces, global snapshots and workspace cues reach the layout
    // through the host from here on.
    workspaceManager = std::make_unique<WorkspaceManager> (dataModule.get(), this);
    workspaceHost = std::make_unique<UiWorkspaceHost> (*this);

    // Floating panels become windows owned by the main window around this;
    // the processor panels follow the window manager's selection.
    // The cue lists panel opens windows through the manager, so it comes first.
    cueListWindowManager = std::make_unique<CueListWindowManager> (dataModule->getCueListManager(), dataModule.get());

    panelManager = std::make_unique<KSPanelManager> (*pluginWindowManager, *dataModule, *workspaceManager, *cueListWindowManager);
    panelManager->setWindowAnchor (this);
    addAndMakeVisible (*panelManager);

    viewBar = std::make_unique<ViewBar> (*dataModule);
    addAndMakeVisible (*viewBar);
    dataModule->getProcessorSelection()->addChangeListener (viewBar.get());

    // At the top of the centre column, at its own height, above the main view.
    viewSetBar = std::make_unique<ViewSetBar> (*pluginWindowManager);
    viewSetBar->setSize (500, 30);
    panelManager->setTopComponent (viewSetBar.get());

    if (commandManager != nullptr)
        commandManager->registerAllCommandsForTarget (this);

    programActions = std::make_unique<ProgramActionControl> (*this, [this] (int index)
    {
        if (pluginWindowManager != nullptr)
            pluginWindowManager->recallViewSet (index);
    }, dataModule->getControllerManager());
    dataModule->getControllerManager()->setProgramActions (programActions.get());

    controllersWindow = std::make_unique<ControllerTopWindow> (dataModule->getControllerManager(), dataModule.get());
    controllersWindow->setAlwaysOnTop (true);

    patchGrid = std::make_unique<PatchGridView> (*dataModule);
    liveCueList = std::make_unique<LiveCueList> (cueListWindowManager.get(), dataModule->getCueListManager(), dataModule.get());
    chainView = std::make_unique<ChainViewComp> (*dataModule, *dataModule->getAudioCore()->getChainManager());
    dataModule->moveChainInViews = [this] (ProcessorChain* chain, int index) { moveChain (chain, index); };

    rebuildPluginMenu();
    dataModule->getPluginManager()->addChangeListener (&pluginManagerWatch);
    dataModule->pluginChooser = [this] (juce::Rectangle<int> screenArea) { return choosePlugin (screenArea); };
    // The chain manager asks the user through the chain settings dialog; a
    // caller that answers it itself (a test) keeps its own answer.
    if (auto* chains = dataModule->getAudioCore()->getChainManager(); ! chains->runChainSettingsDialog)
        chains->runChainSettingsDialog = &ChainSettingsComp::showModal;
    wireView = std::make_unique<WireView> (*dataModule);

    setTooltipsEnabled (settings::getBool ("EnableToolTips", true));

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto area = display != nullptr ? display->userArea : juce::Rectangle<int> (1280, 1024);
    setSize (juce::roundToInt (area.getWidth() * 0.8), juce::roundToInt (area.getHeight() * 0.8));

    viewMode = 0;
    setViewMode (1);
}

UiComponent::~UiComponent()
{
    // The view-set bar goes before the panel manager, which lays it out.
    panelManager->setTopComponent (nullptr);

    // The cue list windows close with the main window, the last opened first.
    cueListWindowManager->deleteAllWindows();

    // The dialog shows the model's plug-in lists: it goes before the model.
    if (pluginManagerWindow != nullptr)
        delete pluginManagerWindow.getComponent();

    // Its content reads the model's engine: likewise.
    if (performanceMonitorWindow != nullptr)
        delete performanceMonitorWindow.getComponent();

    controllersWindow.reset();

    dataModule->pluginChooser = nullptr;
    dataModule->getPluginManager()->removeChangeListener (&pluginManagerWatch);
    pluginMenu.reset();

    dataModule->getControllerManager()->setProgramActions (nullptr);
    dataModule->moveChainInViews = nullptr;

    // The windows close while their plug-ins exist; the model stops reaching
    // the manager before it goes.
    installOscViewSets (nullptr);
    dataModule->setPluginWindows (nullptr);
    dataModule->removeProcessorAddRemoveListener (pluginWindowManager.get());

    if (auto* active = pluginWindowManager->getActiveViewSet())
        active->hideAllWindows();

    auto* project = dataModule->getProject();
    project->setShell (nullptr);
    project->setUiComponent (nullptr);
}

void UiComponent::installOscViewSets (PluginWindowManager* manager)
{
    auto& host = OscRemoteHost::get();

    if (manager == nullptr)
    {
        host.numViewSets = nullptr;
        host.viewSetName = nullptr;
        host.activeViewSet = nullptr;
        host.recallViewSet = nullptr;
        host.viewSetEvents = nullptr; // controllers that took it keep it until they go
        return;
    }

    host.numViewSets = [manager] { return manager->getNumViewSets(); };
    host.viewSetName = [manager] (int index)
    {
        auto* set = manager->getViewSet (index);
        return set != nullptr ? set->getName() : juce::String();
    };
    host.activeViewSet = [manager] { return manager->getActiveViewSetIndex(); };
    host.recallViewSet = [manager] (int index) { manager->recallViewSet (index); };

    // Controllers made from now on listen for the whole of their life, and
    // the manager outlives them: it goes after the model.
    host.viewSetEvents = manager;
}

void UiComponent::resetViewSets()
{
    pluginWindowManager->clearViewSets();
}

void UiComponent::showPluginManager()
{
    // The picker would otherwise stay open over the lists the dialog changes.
    if (pluginChooserBox != nullptr && juce::Component::getCurrentlyModalComponent() == pluginChooserBox)
        pluginChooserBox->exitModalState (0);

    if (pluginManagerWindow != nullptr)
    {
        pluginManagerWindow->toFront (true);
        return;
    }

    pluginManagerWindow = PluginManagerComp::showDialog (dataModule->getPluginManager(), this);
}

void UiComponent::showAudioMidiOptions()
{
    auto* core = dataModule->getAudioCore();

    {
        AudioMidiOptionsWindow window (core, core->getMidiHandler(), dataModule.get());
        DialogLauncher::runUntilClosed ({ "Audio & Midi Options", this }, window);
    }

    // The device may have changed under every view that shows channels. The
    // views of the selected plug-in hear it from the selection.
    if (auto* selection = dataModule->getProcessorSelection())
        selection->sendSynchronousChangeMessage();

    if (patchGrid != nullptr)
        patchGrid->refreshHardwareNodes();
}

void UiComponent::showProgramOptions()
{
    {
        ProgramOptionsWindow window (dataModule.get());
        DialogLauncher::runUntilClosed ({ "Program Options", this }, window);
    }

    setTooltipsEnabled (settings::getBool ("EnableToolTips", true));
}

void UiComponent::showProjectOptions()
{
    ProjectOptionsWindow window (dataModule->getProject(), dataModule.get());
    DialogLauncher::runUntilClosed ({ "Project Options", this }, window);
}

void UiComponent::showKeyboardShortcuts()
{
    if (commandManager == nullptr)
        return;

    {
        ShortcutEditor editor (*commandManager);
        DialogLauncher::runUntilClosed ({ "Edit Keyboard Shortcuts", this }, editor);
    }

    saveKeyMappings();
}

void UiComponent::showPerformanceMonitor()
{
    performanceMonitorWindow = DialogLauncher::launch ({ "Performance Monitor", this },
                                                       std::make_unique<PerformanceMonitor> (dataModule.get(), false));
}

void UiComponent::showControllerSetup()
{
    controllersWindow->getView().setMapMode (false);
    controllersWindow->setVisible (true);

    // A window never placed stands at the left edge of the screen.
    if (controllersWindow->getX() == 0)
        controllersWindow->centreAroundComponent (this, controllersWindow->getWidth(), controllersWindow->getHeight());

    controllersWindow->toFront (true);
}

void UiComponent::showControllerMapping()
{
    controllersWindow->getView().setMapMode (true);
    controllersWindow->setVisible (true);
    controllersWindow->toFront (true);
}

void UiComponent::rebuildPluginMenu()
{
    // The open call-out box holds the picker by reference: it is replaced
    // once the box has gone.
    if (pluginChooserBox != nullptr)
    {
        pluginMenuOutdated = true;
        return;
    }

    pluginMenuOutdated = false;
    pluginMenu = std::make_unique<PluginMenuComponent> (dataModule.get(), *dataModule->getPluginManager());
}

std::unique_ptr<juce::PluginDescription> UiComponent::choosePlugin (juce::Rectangle<int> screenArea)
{
    if (pluginMenu == nullptr || pluginChooserBox != nullptr)
        return {};

    pluginMenu->resetChoice();

    const auto* window = getTopLevelComponent();
    pluginMenu->setSize (juce::roundToInt (window->getWidth() * 0.6), juce::roundToInt (window->getHeight() * 0.7));

    std::unique_ptr<juce::PluginDescription> chosen;
    {
        juce::CallOutBox box (*pluginMenu, screenArea, nullptr);
        pluginChooserBox = &box;

        // Typing goes straight into the search field.
        juce::MessageManager::callAsync ([field = juce::Component::SafePointer<juce::TextEditor> (&pluginMenu->getSearchField())]
        {
            if (field != nullptr && field->isShowing())
                field->grabKeyboardFocus();
        });

        // Whatever is chosen when the box closes is taken, however it closed.
        box.runModalLoop();

        if (auto* description = pluginMenu->getSelectedPlugin())
            chosen = std::make_unique<juce::PluginDescription> (*description);

        // The box stays a moment longer, so the rest of the click that closed
        // it lands on the box and not on the window below.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        pluginChooserBox = nullptr;
    }

    if (pluginMenuOutdated)
        rebuildPluginMenu();

    return chosen;
}

void UiComponent::handleCommandLine (const juce::String& commandLine, LineFrom from)
{
    const auto text = commandLine.removeCharacters ("\"").trim();
    auto* project = dataModule->getProject();

    if (text.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);

        if (file.existsAsFile())
            project->openProject (file);

        return;
    }

    if (from != LineFrom::programStart)
        return;

    // A show meant to open at start that does not is told of, with the
    // reason: otherwise the stage finds an empty project and no word why.
    const auto recent = project->getRecentProjectFile (0);
    const auto tellNotReopened = [&recent] (const juce::String& why)
    {
        ProjectDialogs::tell ("Project not reopened", "The last project, " + recent.getFullPathName() + ", was not reopened: " + why);
    };

    if (! settings::getBool ("OpenProjectOnStartup", false))
    {
        // The load under way when the program last ended is the one that
        // opened it (it heads the list from its start on).
        if (auto* window = findParentComponentOfClass<ApplicationWindow>(); window != nullptr && window->wasReopeningStopped()
                                                                             && recent != juce::File())
            tellNotReopened ("the program ended while it was loading it, so opening the last project at start was turned off. "
                             "Open it from Project > Recent Projects once it is safe to try");

        return;
    }

    if (RegularFile::isRegular (recent))
        project->openProject (recent);
    else if (recent != juce::File())
        tellNotReopened (recent.exists() ? "it is not a plain file"
                                         : "the file is not there (moved, renamed, or on a drive that is not connected)");
}

//==============================================================================
juce::Component* UiComponent::getViewForMode (int mode) const
{
    // Null while the main component is still making its views.
    switch (mode)
    {
        case 1: return chainView.get();
        case 2: return liveCueList.get();
        case 3: return patchGrid.get();
        case 4: return wireView.get();
        default: return nullptr;
    }
}

void UiComponent::moveChain (ProcessorChain* chain, int newIndex)
{
    if (chainView != nullptr)
        chainView->moveChain (chain, newIndex);

    if (patchGrid != nullptr)
        patchGrid->sortNodes();
}

GraphView* UiComponent::getGraphView() const
{
    return wireView != nullptr ? &wireView->getGraphView() : nullptr;
}

bool UiComponent::saveNodePositions (juce::ValueTree& wireViewTree)
{
    auto* graph = getGraphView();

    if (graph != nullptr)
        graph->saveNodePositions (wireViewTree);

    return graph != nullptr;
}

void UiComponent::loadNodePositions (const juce::ValueTree& wireViewTree)
{
    if (auto* graph = getGraphView())
        graph->loadNodePositions (wireViewTree);
}

GlobalSnapshotsPanel* UiComponent::getGlobalSnapshotsPanel() const
{
    auto* panel = panelManager != nullptr ? panelManager->globalSnapshotsPanel : nullptr;
    return panel != nullptr ? dynamic_cast<GlobalSnapshotsPanel*> (panel->getContentComponent()) : nullptr;
}

bool UiComponent::saveGlobalSnapshotFolders (juce::ValueTree& uiCompTree)
{
    auto* panel = getGlobalSnapshotsPanel();

    if (panel != nullptr)
        panel->getTree().saveFolders (uiCompTree);

    return panel != nullptr;
}

void UiComponent::loadGlobalSnapshotFolders (const juce::ValueTree& uiCompTree)
{
    if (auto* panel = getGlobalSnapshotsPanel())
        panel->getTree().loadFolders (uiCompTree);
}

void UiComponent::refreshPatchGrid()
{
    if (patchGrid != nullptr)
    {
        patchGrid->refreshHardwareNodes();
        patchGrid->sortNodes();
    }
}

void UiComponent::setViewMode (int mode)
{
    viewMode = mode;

    if (mode < 1 || mode > 4)
        return;

    auto* view = getViewForMode (mode);
    setCentreComponent (view);

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void UiComponent::setCentreComponent (juce::Component* component)
{
    if (component == centre)
        return;

    if (centre != nullptr)
        centre->setVisible (false);

    centre = component;

    if (centre != nullptr)
        centre->setVisible (true);

    panelManager->setMainComponent (centre);
}

juce::Component* UiComponent::getTopLevelMainWindow() const
{
    auto* top = getTopLevelComponent();
    return top != nullptr && top == mainWindow ? top : nullptr;
}

bool UiComponent::isFullScreen() const
{
    auto* window = dynamic_cast<ksMainWindow*> (getTopLevelMainWindow());
    return window != nullptr && window->isInFullScreenMode();
}

void UiComponent::toggleFullScreen()
{
    auto* window = dynamic_cast<ksMainWindow*> (getTopLevelMainWindow());

    if (window == nullptr)
        return;

    // The plug-in windows close while the main window changes its size and
    // open again over it afterwards, as they stood.
    pluginWindowManager->hideAllPluginWindows();

    // The cue list windows are closed while the main window changes and come
    // back as they stood.
    juce::ValueTree cueListWindows ("CueListWindows");
    cueListWindowManager->saveToWorkspace (cueListWindows);
    cueListWindowManager->deleteAllWindows();

    // Full screen: nothing can drag the window off its display.
    const auto goFullScreen = ! window->isInFullScreenMode();

    if (goFullScreen)
    {
        window->setDraggable (false);
        setFullScreenMode (*window, true);
    }
    else
    {
        leaveFullScreen (*window);
    }

    pluginWindowManager->showAllPluginWindows();
    cueListWindowManager->restoreFromWorkspace (cueListWindows);

    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

void UiComponent::leaveFullScreen (ksMainWindow& window)
{
    // Floating panels and icon-view floaters are windows of their own above
    // the full-screen window: they are brought in while the window changes
    // and put back as they were from the layout saved just before.
    juce::ValueTree panels ("panels");
    panelManager->saveLayout (panels);
    panelManager->dockFloatingPanels();

    window.setDraggable (true);
    setFullScreenMode (window, false);

    panelManager->restoreLayout (panels);
}

void UiComponent::setTooltipsEnabled (bool enabled)
{
    if (! enabled)
    {
        tooltipWindow.reset();
        return;
    }

    tooltipWindow = std::make_unique<juce::TooltipWindow>();
    tooltipWindow->setAlwaysOnTop (true);
}

PluginContainer* UiComponent::getSelectedPlugin() const
{
    auto* selection = dataModule->getProcessorSelection();

    if (selection == nullptr || selection->getNumSelected() == 0)
        return nullptr;

    return dynamic_cast<PluginContainer*> (selection->getSelectedItem (0));
}

bool UiComponent::saveKeyMappings()
{
    return commandManager != nullptr && KeyMappingsFile::save (*commandManager->getKeyMappings());
}

//==============================================================================
void UiComponent::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::windowBackground);
}

void UiComponent::resized()
{
    if (viewBar != nullptr)
        viewBar->setBounds (0, 0, getWidth(), 30);

    if (panelManager != nullptr)
        panelManager->setBounds (0, 30, getWidth(), getHeight() - 30);
}

void UiComponent::setTakingInput (bool shouldTakeInput)
{
    setEnabled (shouldTakeInput);

    if (shouldTakeInput)
    {
        inputRefusal.reset();
        return;
    }

    if (inputRefusal != nullptr)
        return;

    InputRefusal::Hooks hooks;

    // The panic stop is no edit of the show: its keys work whatever runs.
    hooks.passKey = [] (const juce::KeyPress& key)
    {
        if (commandManager == nullptr || ! commandManager->getKeyMappings()->containsMapping (AppCommands::stopAllCues, key))
            return false;

        commandManager->invokeDirectly (AppCommands::stopAllCues, false);
        return true;
    };

    hooks.tell = [] (const juce::String& first)
    {
        ProjectDialogs::tell ("Input not taken", "Keys and clicks given while a project closes or loads are not taken, so that "
                                                 "nothing changes the show under the load (the first was "
                                                 + first + "). Give them again once the project is open.");
    };

    inputRefusal = std::make_unique<InputRefusal> (std::move (hooks));
}

void UiComponent::setMetersRunning (bool shouldRun)
{
    if (auto* updater = MeterUpdater::getInstance())
        updater->setRunning (shouldRun);
}
