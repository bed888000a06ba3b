/*
 * Fills the tabbed dialog with its four pages and opens it on the first. The data module goes to
 * "Auto Save" alone, which acts on the open project; the other pages take no argument.
 */
#include "ui/options/program/ProgramOptionsWindow.h"

#include "ui/options/program/AutoSaveOptions.h"
#include "ui/options/program/GenericProgramOptions.h"
#include "ui/options/program/GlobalSnapshotsOptions.h"
#include "ui/options/program/MessagesOptions.h"

ProgramOptionsWindow::ProgramOptionsWindow (DataModule* dataModule)
{
    tabs.setTabBarDepth (windowTabDepth);
    addPage ("General", new GenericProgramOptions());
    addPage ("Messages", new MessagesOptions());
    addPage ("Global Snapshots", new GlobalSnapshotsOptions());
    addPage ("Auto Save", new AutoSaveOptions (dataModule));
    tabs.setCurrentTabIndex (0);
    setSize (600, 500);
}

ProgramOptionsWindow::~ProgramOptionsWindow() = default;
