#pragma once

#include "project/WorkspaceHost.h"

class UiComponent;

// The main component's layout as workspaces capture and recall it: its view
// mode, its panel manager's dock layout, its cue list windows with the live
// view's list and its plug-in window manager's active view set. Registered
// for the main component while it exists. Message thread.
class UiWorkspaceHost : public WorkspaceHost
{
public:
    explicit UiWorkspaceHost (UiComponent&);

    int getViewMode() const override;
    // Only the four view modes: a workspace stored without one (an older or
    // damaged file) leaves the current mode.
    void setViewMode (int mode) override;
    void saveDockLayout (juce::ValueTree&) const override;
    void restoreDockLayout (const juce::ValueTree&) override;
    bool saveCueListWindows (juce::ValueTree&) const override;
    void restoreCueListWindows (const juce::ValueTree&) override;
    int getActiveViewSetId() const override;
    void saveActiveViewSet (juce::ValueTree&) const override;
    void loadIntoActiveViewSet (const juce::ValueTree&) override;
    void recallViewSetById (int id) override;
    void sendViewSetsChanged() override;
    void layoutRecalled() override;
    WorkspaceManager* getWorkspaceManager() const override;

private:
    UiComponent& ui;
    Registration registration;
};
