#pragma once

#include "project/DataModule.h"
#include "project/KsProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KSPanelManager;
class LiveCueList;
class ksMainWindow;
class ChainViewComp;
class ControllerTopWindow;
class CueListWindowManager;
class GlobalSnapshotsPanel;
class GraphView;
class InputRefusal;
class PatchGridView;
class PluginContainer;
class PluginMenuComponent;
class PluginWindowManager;
class ProgramActionControl;
class UiWorkspaceHost;
class ViewBar;
class ViewSetBar;
class WireView;
class WorkspaceManager;

// The main window's content and the hub of the user interface: the main
// command target (its own commands), the main window's menu bar model and the
// owner of the main views, one of which fills the centre by view mode, below
// the view bar. A mode whose view is not there leaves the centre empty.
// It opens the project named on a command line, and takes no input while a
// close tears the rig down under it and a load builds the next. Message thread.
class UiComponent : public juce::Component,
                    public juce::ApplicationCommandTarget,
                    public juce::MenuBarModel,
                    public KsProject::Shell
{
public:
    explicit UiComponent (DataModule::Ptr data);
    ~UiComponent() override;

    // Quotes removed, an existing file named there is opened (a relative
    // path from the program's working folder). An empty line at the
    // program's own start opens the most recent project when
    // "OpenProjectOnStartup" is set and its file exists; when it is not
    // opened because its file is gone, or because the run before ended in
    // its load, a notice says which and why. One handed over by a later
    // start opens nothing, as the show is running. Anything else opens
    // nothing.
    enum class LineFrom
    {
        programStart,
        handOver
    };

    void handleCommandLine (const juce::String& commandLine, LineFrom from);

    //==============================================================================
    // View modes: 1 chains, 2 live cue list, 3 patch grid, 4 wire view. Any
    // other value is stored and changes nothing else.
    void setViewMode (int mode);
    int getViewMode() const noexcept { return viewMode; }

    // The main view of a mode, or null while it has none.
    juce::Component* getViewForMode (int mode) const;

    // The patch grid, the main view of mode 3.
    PatchGridView* getPatchGrid() const noexcept { return patchGrid.get(); }

    // The docking frame around the centre, with the side panels.
    KSPanelManager* getPanelManager() const noexcept { return panelManager.get(); }
    // The global snapshot panel's content, or null.
    GlobalSnapshotsPanel* getGlobalSnapshotsPanel() const;
    // The chains view, the main view of mode 1.
    ChainViewComp* getChainView() const noexcept { return chainView.get(); }

    // A chain moved by the user: its row in the chains view goes to the
    // index and the patch grid puts its labels in the new chain order.
    void moveChain (ProcessorChain*, int newIndex);
    // The wire view, the main view of mode 4, and its graph.
    WireView* getWireView() const noexcept { return wireView.get(); }
    GraphView* getGraphView() const;

    // The 30-px strip at the top: selection, status and view-mode buttons.
    ViewBar* getViewBar() const noexcept { return viewBar.get(); }
    // The view-set buttons above the main view.
    ViewSetBar* getViewSetBar() const noexcept { return viewSetBar.get(); }

    // What fills the centre now, or null.
    juce::Component* getCentreComponent() const noexcept { return centre; }

    // Windowed and full-screen mode of the main window; nothing when this is
    // not the main window's content.
    void toggleFullScreen();
    bool isFullScreen() const;

    // A tooltip window exists exactly while tooltips are enabled.
    void setTooltipsEnabled (bool enabled);
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    ProgramActionControl* getProgramActions() const noexcept { return programActions.get(); }
    PluginWindowManager* getPluginWindowManager() const noexcept { return pluginWindowManager.get(); }
    // The cue lists' floating windows, and which list the live view shows.
    CueListWindowManager* getCueListWindowManager() const noexcept { return cueListWindowManager.get(); }
    // The live cue list view, the main view of mode 2.
    LiveCueList* getLiveCueList() const noexcept { return liveCueList.get(); }
    // The project's workspaces; it answers the workspace commands.
    WorkspaceManager* getWorkspaceManager() const noexcept { return workspaceManager.get(); }

    // Every plug-in window closes and the view sets give way to one new,
    // empty set.
    void resetViewSets();
    DataModule* getDataModule() const noexcept { return dataModule.get(); }

    // The first item of the processor selection when it is a plug-in, or null.
    PluginContainer* getSelectedPlugin() const;

    // The user's key mappings into "KeyCommands.xml", as differences from the
    // defaults; false (and logged) when the file could not be written.
    bool saveKeyMappings();

    // Opens the "Plugin Manager" dialog over the main window, or brings the
    // open one to the front.
    void showPluginManager();

    // The modal "Audio & Midi Options" dialog; returns once it has closed,
    // after the views of the selected plug-in and the patch grid have taken
    // up the device's channels.
    void showAudioMidiOptions();

    // The modal "Program Options", "Project Options" and "Edit Keyboard
    // Shortcuts" dialogs; each returns once its dialog has closed, after the
    // tooltips follow their setting or the key mappings are written.
    void showProgramOptions();
    void showProjectOptions();
    void showKeyboardShortcuts();

    // The "Performance Monitor" dialog, which owns its content; returns at
    // once.
    void showPerformanceMonitor();

    // The "Controllers" window, made hidden at start and kept for the whole
    // run. Setup shows it in hardware-edit mode, centred over this component
    // the first time it is shown; mapping shows it in map mode where it was.
    // Both bring it to the front with the keyboard focus.
    void showControllerSetup();
    void showControllerMapping();
    ControllerTopWindow* getControllersWindow() const noexcept { return controllersWindow.get(); }

    // The plug-in picker, built anew whenever the plug-in manager's lists
    // change; while the chooser shows it, the new one is built once the
    // call-out box has closed.
    void rebuildPluginMenu();
    PluginMenuComponent* getPluginMenu() const noexcept { return pluginMenu.get(); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    // Whether the view or panel a command opens or acts on is there: the
    // commands are registered before the main component has made them, and
    // a command asked about then shows disabled.
    bool isCommandAvailable (juce::CommandID) const;

    // MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    // Opens the about box in its dialog and returns at once.
    void showAbout();

    // The plain menu items.
    enum MenuItemIds
    {
        addPluginItem = 10,
        addPluginBeforeItem = 11,
        addPluginAfterItem = 12,
        firstRecentProjectItem = 100,
        lastRecentProjectItem = 129,
        aboutItem = 1001
    };

    // KsProject::Shell
    // While it takes none, every window refuses keys and clicks (but the
    // panic stop's keys) and commands run nothing (but the panic stops):
    // the first key or click, and each command, is told in a notice.
    void setTakingInput (bool shouldTakeInput) override;
    void setMetersRunning (bool shouldRun) override;
    // After a load or a device change: the patch grid reads the hardware
    // channels again and puts its labels in the chains' order.
    void refreshPatchGrid() override;
    bool saveNodePositions (juce::ValueTree&) override;
    void loadNodePositions (const juce::ValueTree&) override;
    // The folders of the global snapshot panel; false while there is none.
    bool saveGlobalSnapshotFolders (juce::ValueTree&) override;
    void loadGlobalSnapshotFolders (const juce::ValueTree&) override;

private:
    void setCentreComponent (juce::Component*);
    static void installOscViewSets (PluginWindowManager*);
    juce::Component* getTopLevelMainWindow() const;
    void leaveFullScreen (ksMainWindow&);
    bool performCueCommand (juce::CommandID);
    // A command that comes while the project closes or loads: true when it
    // was refused (and told).
    bool refuseWhileBusy (juce::CommandID);
    bool performGlobalSnapshotCommand (juce::CommandID);
    void addPluginFromMenu (int itemId);
    juce::Rectangle<int> getAddPluginAnchor() const;
    std::unique_ptr<juce::PluginDescription> choosePlugin (juce::Rectangle<int> screenArea);

    struct ChangeCallback : public juce::ChangeListener
    {
        explicit ChangeCallback (std::function<void()> f) : callback (std::move (f)) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { callback(); }
        std::function<void()> callback;
    };

    // Goes last: controllers reach it only through the controller manager's
    // weak reference, which is empty once the model has gone.
    std::unique_ptr<ProgramActionControl> programActions;

    // Outlives the model: remote controllers listen to its view-set messages
    // until they go with the model. Unhooked from the model first.
    std::unique_ptr<PluginWindowManager> pluginWindowManager;

    // The project's workspaces, and the layout they capture and recall; the
    // workspace panel listens to the manager, so both outlive the panels.
    std::unique_ptr<WorkspaceManager> workspaceManager;
    std::unique_ptr<UiWorkspaceHost> workspaceHost;

    DataModule::Ptr dataModule;
    // Unhooked from the cue list manager and with every window gone before
    // the model: declared after it.
    std::unique_ptr<CueListWindowManager> cueListWindowManager;
    std::unique_ptr<LiveCueList> liveCueList; // listens to the window manager: goes first
    std::unique_ptr<PatchGridView> patchGrid; // after the model, so it goes first
    std::unique_ptr<ChainViewComp> chainView; // likewise
    std::unique_ptr<WireView> wireView;       // likewise
    // Always on top, so it stays over the main window while the user maps;
    // its views read the controller manager: it goes before the model.
    std::unique_ptr<ControllerTopWindow> controllersWindow;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::Component::SafePointer<juce::DialogWindow> pluginManagerWindow;  // owns itself; closed with this component
    juce::Component::SafePointer<juce::DialogWindow> performanceMonitorWindow; // likewise
    std::unique_ptr<PluginMenuComponent> pluginMenu;
    ChangeCallback pluginManagerWatch { [this] { rebuildPluginMenu(); } };
    juce::CallOutBox* pluginChooserBox = nullptr; // while the chooser runs
    bool pluginMenuOutdated = false;
    std::unique_ptr<InputRefusal> inputRefusal; // while the project closes or loads
    juce::Component* centre = nullptr;
    int viewMode = 1;

    // Its panels read the model: they go before it.
    std::unique_ptr<KSPanelManager> panelManager;
    std::unique_ptr<ViewBar> viewBar; // likewise
    std::unique_ptr<ViewSetBar> viewSetBar;

    JUCE_DECLARE_NON_COPYABLE (UiComponent)
};
