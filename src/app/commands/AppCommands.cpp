/*
 * Holds one table of the program's commands and answers questions about a command from its id. The
 * table is built on first use and stays unchanged; find searches it, and describe turns the entry
 * found into the details a command manager asks for. Two separate switches map ids to view modes
 * and panel ids, with 0 for a command that has none. A new command needs its table entry, and also
 * a case in a switch if it selects a view or a panel.
 */
#include "app/commands/AppCommands.h"

namespace AppCommands
{
namespace
{
    // commandModifier is Ctrl on Linux and Windows and Cmd on macOS.
    constexpr int ctrl = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;

    // The entry of a command that opens a window holding the keyboard.
    Description holding (Description entry, const char* window)
    {
        // The entry came by value, so this changes a copy, which then goes into the table. Entries
        // not passed through here keep the field's default.
        entry.holdsTheKeys = window;
        return entry;
    }

    // Each reason is a clause that starts with "it", to be read as part of a longer sentence; new
    // ones should keep that form.
    constexpr auto fileChooser = "it opens a file chooser";
    constexpr auto keyTakingWindow = "it opens a window that takes every key";

    std::vector<Description> makeTable()
    {
        // The values in an entry are id, short name, description, category, key code and
        // modifiers, in that order. Those left out at the end take their defaults, and describe
        // reads a key code of 0 as no default key. F5 stands without modifiers, while Save As has
        // 's' with ctrl and shift together. A key may appear twice if its modifiers differ, as
        // Escape does for MIDI Panic and, with shift, for Stop All Cues; a new entry must not
        // repeat a pair of key and modifiers already taken.
        return {
            { exitProgram, "Exit", "Exit the application", "General" },
            holding ({ newProject, "New Project", "Close current project and create a new empty project", "Project", 'n', ctrl }, "it asks for a template or whether to save the changes"),
            holding ({ openProject, "Open Project", "Close current project and open a saved project", "Project", 'o', ctrl }, fileChooser),
            holding ({ saveProject, "Save Project", "Save the current project to file", "Project", 's', ctrl }, "it opens a file chooser while the project has no file"),
            holding ({ saveProjectAs, "Save As", "Save the current project to a new file", "Project", 's', ctrl | shift }, fileChooser),
            holding ({ saveAsTemplate, "Save As Template", "Save the current project as a new template", "Project" }, "it asks for the template's name"),
            holding ({ closeProject, "Close Project", "Close current project and create a new empty project", "Project" }, "it asks whether to save the changes"),
            holding ({ renameProject, "Rename Project", "Rename the project (And the project file)", "Project" }, "it asks for the new name"),
            holding ({ pluginManager, "Plugin Manager", "Manage the list of installed plugins", "Options" }, keyTakingWindow),
            holding ({ audioMidiOptions, "Audio & Midi Options", "Change the audio or MIDI settings", "Options", 'm', ctrl }, keyTakingWindow),
            holding ({ programOptions, "Program Options", "Change the global program settings", "Options" }, keyTakingWindow),
            holding ({ projectOptions, "Project Options", "Change settings related to this project", "Options" }, keyTakingWindow),
            holding ({ keyboardShortcuts, "Keyboard Shortcuts", "Keyboard Shortcuts", "Options" }, keyTakingWindow),
            holding ({ performanceMonitor, "Performance Monitor", "Performance Monitor", "Options", 'p', ctrl }, keyTakingWindow),
            { audioRoutingPanel, "Plugin Audio Routing", "Plugin Audio Routing Panel", "View" },
            { midiPanel, "Plugin Midi Panel", "Plugin's Midi Routing and Options Panel", "View" },
            { snapshotPanel, "Plugin Snapshot Panel", "Plugin Snapshot Panel", "View" },
            { presetPanel, "Plugin Preset List", "Plugin's List Of Presets", "View" },
            { navigatorPanel, "Navigator", "Navigator Panel", "View" },
            { cueListPanel, "Cue List Panel", "Overview Of All Cue Lists", "View" },
            { globalSnapshotsPanel, "Global Snapshots Panel", "List Of All Global Snapshots", "View" },
            { transportPanel, "Transport Panel", "Playback & Tempo Controls", "View" },
            { workspacePanel, "Workspace Panel", "List Of Workspaces", "View" },
            { duplicatePlugin, "Duplicate selected plugin", "Adds a new plugin, copying all settings from the selected plugin", "Selected Plugin" },
            holding ({ removePlugin, "Remove selected plugin", "Remove the selected plugin from the project", "Selected Plugin" }, "it asks whether to remove the plug-in"),
            { tempoTap, "Tempo Tap", "Tap along the beat to set the project tempo", "Transport & Tempo" },
            { midiClockSync, "Midi Clock Sync On/Off",
              "Turns MIDI Clock sync on or off. When Clock Sync is active the project tempo will mach that of the incoming clock signal",
              "Transport & Tempo" },
            { returnToZero, "Return To Zero", "Resets the current time Position to zero, affecting all tempo synced effects", "Transport & Tempo" },
            { startStopTransport, "Start / Stop Transport",
              "Starts / Stops the host tempo sync. Only affects to sequencer-plugins and other tempo/sync based plugins",
              "Transport & Tempo" },
            { chainsView, "Chains", "Chain View", "View Modes", juce::KeyPress::F5Key },
            { liveCueListView, "Live Cue List", "Live Cue List View", "View Modes", juce::KeyPress::F6Key },
            { patchView, "Patch View", "Patch Grid View", "View Modes", juce::KeyPress::F7Key },
            { wireView, "Wire View", "Wire View", "View Modes", juce::KeyPress::F8Key },
            { zoomInWireView, "Zoom In Wire View", "Zoom In Wire View", "View Modes" },
            { zoomOutWireView, "Zoom Out Wire View", "Zoom Out Wire View", "View Modes" },
            holding ({ addNewChain, "Add New Chain", "Add a new chain to the project", "Chains", 'c', ctrl }, "it asks for the chain's settings"),
            holding ({ addGlobalSnapshot, "Add New Global Snapshot", "Add a new Global Snapshot to the project", "Global Snapshots", 'g', ctrl }, "it asks for the snapshot's name"),
            { updateGlobalSnapshot, "Update Active Global Snapshot", "Updates the global snapshot that was last loaded", "Global Snapshots", 'u', ctrl },
            { recallNextGlobalSnapshot, "Recall Next Global Snapshot", "Recall Next Global Snapshot", "Global Snapshots" },
            { recallPreviousGlobalSnapshot, "Recall Previous Global Snapshot", "Recall Previous Global Snapshot", "Global Snapshots" },
            { fullScreen, "Full Screen", "Make the application full screen", "View", 'f', ctrl | alt },
            { midiPanic, "MIDI Panic", "Send note-off message to all midi inputs on all midi channels", "General", juce::KeyPress::escapeKey },
            holding ({ controllerSetup, "Hardware Controllers Setup", "Create and edit hardware controllers", "Controllers" }, "it opens the Controllers window, which takes every key"),
            holding ({ controllerMapping, "Map Controllers", "Map Controls to parameters", "Controllers" }, "it opens the Controllers window, which takes every key"),
            { quickAssign, "Quick Assign", "Enter Quick-Assign-mode to map hardware controllers", "Controllers", 'a', ctrl },
            { stopAllCues, "Stop All Cues", "Stop all running Cues (Panic)", "Cue Lists", juce::KeyPress::escapeKey, shift },
            { fireNextCue, "Fire Next Cue", "Run the next cue in the armed list", "Cue Lists" },
            { firePreviousCue, "Fire Previous Cue", "Fire the cue above the current", "Cue Lists" },
            { stepUp, "Step Up", "Step Up", "Cue Lists", juce::KeyPress::upKey, alt },
            { stepDown, "Step Down", "Step Down", "Cue Lists", juce::KeyPress::downKey, alt },
            { goToTop, "Go to top", "Set the first cue in list as 'Next'", "Cue Lists" },
        };
    }
} // namespace

const std::vector<Description>& getTable()
{
    // A function's static is initialised once, even if several threads arrive together. The table
    // never changes afterwards, so the pointers that find returns stay valid until the program's
    // statics are destroyed.
    static const auto table = makeTable();
    return table;
}

const Description* find (juce::CommandID id)
{
    // The first match wins, so ids must be unique: a second entry with the same id would never be
    // found.
    for (const auto& entry : getTable())
        if (entry.id == id)
            return &entry;

    return nullptr;
}

// For an id outside the table the result is false and info is left untouched, so a caller can tell
// the command is not one of these.
bool describe (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto* entry = find (id);

    if (entry == nullptr)
        return false;

    // The flags of 0 mean enabled and not ticked. setInfo overwrites the flags, so a caller must
    // set ticks or disable the command after this call, not before.
    info.setInfo (entry->shortName, entry->description, entry->category, 0);

    // Exit has key code 0 and gets no key. Save Project gets 's' with ctrl. The key is added to
    // those already in info and does not replace them.
    if (entry->keyCode != 0)
        info.addDefaultKeypress (entry->keyCode, juce::ModifierKeys (entry->modifiers));

    return true;
}

// The results are the modes that UiComponent::setViewMode takes: wireView gives 4, for which
// getViewForMode returns the wire view.
int getViewModeOf (juce::CommandID id)
{
    switch (id)
    {
        case chainsView: return 1;
        case liveCueListView: return 2;
        case patchView: return 3;
        case wireView: return 4;
        // The zoom commands share the "View Modes" category but select no view, so they get 0 as
        // well. Test for 0 before switching: setViewMode would store it as the current mode.
        default: return 0;
    }
}

// Panel ids are numbers of their own, unrelated to command ids or table order, and none may be 0,
// as that means no panel. The category does not decide: Full Screen is listed under "View" like
// the panels, yet gives 0.
int getPanelIdOf (juce::CommandID id)
{
    switch (id)
    {
        case audioRoutingPanel: return 100;
        case midiPanel: return 110;
        case snapshotPanel: return 120;
        case presetPanel: return 140;
        case navigatorPanel: return 600;
        case cueListPanel: return 610;
        case globalSnapshotsPanel: return 620;
        case transportPanel: return 640;
        case workspacePanel: return 650;
        default: return 0;
    }
}
} // namespace AppCommands
