#pragma once

#include "ui/panels/snapshots/GlobalSnapshotFilterEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The floating window of the filter editor. The snapshot tree owns it and
// shows it beside itself; closing only hides it, and so does Escape or
// another window becoming active (a click into the main window). Message
// thread only.
class GlobalSnapshotFilterDialog : public juce::DialogWindow
{
public:
    explicit GlobalSnapshotFilterDialog (DataModule*);
    ~GlobalSnapshotFilterDialog() override;

    // Onto the desktop when it is not there yet, visible and in front.
    void showOnDesktop();

    void closeButtonPressed() override;
    bool escapeKeyPressed() override;
    void activeWindowStatusChanged() override;

    GlobalSnapshotFilterEditor& getEditor() noexcept { return *editor; }

private:
    std::unique_ptr<GlobalSnapshotFilterEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (GlobalSnapshotFilterDialog)
};
