#include "ui/panels/snapshots/GlobalSnapshotFilterDialog.h"

#include "ui/toolkit/looks/UiColours.h"

GlobalSnapshotFilterDialog::GlobalSnapshotFilterDialog (DataModule* data)
    : juce::DialogWindow ("Global Snapshot Filter", UiColours::dialogBackground, true, false)
{
    editor = std::make_unique<GlobalSnapshotFilterEditor> (nullptr, data);
    setUsingNativeTitleBar (false);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    setContentNonOwned (editor.get(), true);
    setVisible (false);
}

GlobalSnapshotFilterDialog::~GlobalSnapshotFilterDialog()
{
    clearContentComponent();
}

void GlobalSnapshotFilterDialog::showOnDesktop()
{
    // It goes onto the desktop at its first showing, not with the panel at
    // start-up, so that a main component built without a display still works.
    if (! isOnDesktop())
        addToDesktop();

    setVisible (true);
    toFront (true);
}

void GlobalSnapshotFilterDialog::closeButtonPressed()
{
    setVisible (false);
}

bool GlobalSnapshotFilterDialog::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}

void GlobalSnapshotFilterDialog::activeWindowStatusChanged()
{
    juce::DialogWindow::activeWindowStatusChanged();

    if (isVisible() && ! isActiveWindow())
        setVisible (false);
}
