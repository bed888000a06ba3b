/*
 * Connects four toggles to their settings keys and leaves both loading and storing to the shared
 * toggle table. They have to be registered before load(), which shows the stored values without
 * triggering a write.
 */
#include "ui/options/program/MessagesOptions.h"

using namespace optionControls;

MessagesOptions::MessagesOptions()
{
    setUpLabel (*this, title, "new label", "Messages:");
    title.setBounds (0, 0, 150, 24);
    setUpToggle (*this, *this, confirmPlugSnapUpdate, "confirmPlugSnapUpdate", "Confirm update of plugin snapshots",
                 "Ask for confirmation before updating plugin snapshots");
    setUpToggle (*this, *this, confirmPluginReplacement, "confirmPluginReplacement", "Confirm replacement of plugin",
                 "Ask for confirmation before replacing plugins");
    setUpToggle (*this, *this, promtSaveCheck, "promtSaveCheck", "Show Save Project dialog when closing project",
                 "Ask to save the current project before closing it.");
    setUpToggle (*this, *this, showToolTips, "showToolTips", "Show Tool Tips", "Un-skip this to get rid of tips like these");

    // Each falls back to true, so with nothing stored yet the questions are asked and the tooltips
    // shown. The order of these lines is free, because a click is matched by its button.
    toggles.add (confirmPlugSnapUpdate, "PluginSnapshotConfirm", true);
    toggles.add (promtSaveCheck, "ShowSaveDialogOnClose", true);
    toggles.add (confirmPluginReplacement, "PluginReplacementConfirm", true);
    toggles.add (showToolTips, "EnableToolTips", true);
    toggles.load();

    setSize (600, 400);
}

MessagesOptions::~MessagesOptions() = default;

void MessagesOptions::resized()
{
    const int w = getWidth() - 6;
    confirmPlugSnapUpdate.setBounds (3, 23, w, 24);
    confirmPluginReplacement.setBounds (3, 46, w, 24);
    promtSaveCheck.setBounds (3, 70, w, 24);
    showToolTips.setBounds (3, 94, w, 24);
}

void MessagesOptions::buttonClicked (juce::Button* button)
{
    // The result is not needed, as no other control on this page depends on a toggle.
    toggles.store (button);
}
