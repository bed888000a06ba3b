#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The main component's own commands: ids, and the table that describes them
// in the order they are registered (the keyboard shortcut editor lists them
// in that order within each category).
namespace AppCommands
{
enum : juce::CommandID
{
    newProject = 0x100010,
    openProject = 0x100011,
    saveProject = 0x100012,
    saveProjectAs = 0x100013,
    closeProject = 0x100014,
    exitProgram = 0x100015,
    renameProject = 0x100016,
    saveAsTemplate = 0x100017,
    midiPanic = 0x100498,
    fullScreen = 0x100499,
    pluginManager = 0x100500,
    controllerSetup = 0x100501,
    controllerMapping = 0x100502,
    audioMidiOptions = 0x100510,
    programOptions = 0x100530,
    projectOptions = 0x100531,
    keyboardShortcuts = 0x100540,
    performanceMonitor = 0x100545,
    audioRoutingPanel = 0x100550,
    midiPanel = 0x100551,
    snapshotPanel = 0x100552,
    presetPanel = 0x100553,
    navigatorPanel = 0x100560,
    cueListPanel = 0x100561,
    globalSnapshotsPanel = 0x100562,
    transportPanel = 0x100564,
    workspacePanel = 0x100565,
    duplicatePlugin = 0x100700,
    removePlugin = 0x100701,
    startStopTransport = 0x100900,
    returnToZero = 0x100901,
    tempoTap = 0x100902,
    midiClockSync = 0x100903,
    chainsView = 0x101001,
    liveCueListView = 0x101002,
    patchView = 0x101003,
    wireView = 0x101004,
    addNewChain = 0x101100,
    addGlobalSnapshot = 0x101200,
    updateGlobalSnapshot = 0x101201,
    recallNextGlobalSnapshot = 0x101202,
    recallPreviousGlobalSnapshot = 0x101203,
    fireNextCue = 0x101300,
    stopAllCues = 0x101301,
    stepUp = 0x101302,
    stepDown = 0x101303,
    firePreviousCue = 0x101304,
    goToTop = 0x101305,
    quickAssign = 0x101400,
    zoomInWireView = 0x101500,
    zoomOutWireView = 0x101501
};

struct Description
{
    juce::CommandID id;
    const char* shortName;
    const char* description;
    const char* category;
    int keyCode = 0; // 0: no default key
    int modifiers = 0; // juce::ModifierKeys flags

    // What the command opens that holds the keyboard until someone answers
    // or closes it (a chooser, a question, a window), as the notice that
    // turns it away when it comes from outside says it; null when it opens
    // none. A few open theirs only as the project stands (opensItsWindowNow
    // in the main component).
    const char* holdsTheKeys = nullptr;
};

// All of them, in registration order.
const std::vector<Description>& getTable();

// The entry of one of them; null for any other id.
const Description* find (juce::CommandID);

// Fills the framework's description (name, text, category, default key) of
// one of them; false for any other id, which is left untouched.
bool describe (juce::CommandID, juce::ApplicationCommandInfo&);

// The view mode a view-mode command switches to (1 to 4), or 0.
int getViewModeOf (juce::CommandID);

// The id of the dockable panel a panel command shows and hides, or 0.
int getPanelIdOf (juce::CommandID);
} // namespace AppCommands
