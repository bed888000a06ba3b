#pragma once

#include "support/UiTestHarness.h"
#include "ui/dock/DockAreaComponent.h"
#include "ui/dock/DockManager.h"
#include "ui/dock/DockablePanelComponent.h"

// A dock manager with a main view and panels of known sizes, the way the
// main window builds it: panels made by the manager, then docked.
struct DockHost
{
    explicit DockHost (int width = 1000, int height = 600)
    {
        manager.setMainComponent (&centre);
        manager.setWindowAnchor (&manager);
        manager.setBounds (0, 0, width, height);
        manager.setVisible (true);
    }

    // A panel whose content is width × height (so the panel is 22 taller).
    DockablePanelComponent* add (int id, int side, int contentHeight = 100, int width = 200)
    {
        auto* content = new juce::Component();
        content->setSize (width, contentHeight);
        auto* panel = manager.addPanel (content, nullptr, id, "Panel " + juce::String (id));

        if (side == 0 || side == 1)
            manager.dockPanel (panel, side);

        return panel;
    }

    DockAreaComponent& left() { return manager.getLeftArea(); }
    DockAreaComponent& right() { return manager.getRightArea(); }

    // The ids of a column's panels, in list order.
    static juce::String order (DockAreaComponent& area)
    {
        juce::StringArray ids;

        for (int i = 0; i < area.getNumPanels(); ++i)
            ids.add (juce::String (area.getPanel (i)->getPanelId()));

        return ids.joinIntoString (" ");
    }

    juce::Component centre;
    DockManager manager;
};
