/*
 * Builds the project options dialog from two pages that edit the same project; tab 0 can be
 * selected only after the pages have been added.
 */
#include "ui/options/project/ProjectOptionsWindow.h"

#include "ui/options/project/GenericProjectOptions.h"
#include "ui/options/project/ProjectMidiOptions.h"

ProjectOptionsWindow::ProjectOptionsWindow (KsProject* p, DataModule* dataModule) : project (p)
{
    tabs.setTabBarDepth (windowTabDepth);
    addPage ("General", new GenericProjectOptions (project, dataModule));
    addPage ("Midi", new ProjectMidiOptions (project, dataModule));
    tabs.setCurrentTabIndex (0);
    setSize (600, 500);
}

ProjectOptionsWindow::~ProjectOptionsWindow() = default;
