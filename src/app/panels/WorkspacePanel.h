#pragma once

#include "ui/toolkit/PropertiesPanelBase.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/buttons/LiquidButtonBar.h"
#include "ui/toolkit/lists/DraggableListBoxItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Workspace;
class WorkspaceManager;

// The content of the "Workspaces" panel: the project's workspaces with the
// active one highlighted, and the buttons that create, update, recall,
// rename and delete them. Create and update trigger their application
// commands, so they act exactly as the menu and the keys do; the others work
// on the selected row. A right click on a row offers "Update" (into that
// workspace, which stays inactive), "Rename" and "Delete"; a double click
// recalls it. The list and the label follow the workspace manager's change
// messages. Message thread.
class WorkspacePanel : public PropertiesPanelBase,
                       public juce::ListBoxModel,
                       public juce::ChangeListener,
                       public juce::Button::Listener
{
public:
    // One row: the workspace it shows, which may have gone since the last
    // refresh.
    class WorkspaceListItem : public DraggableListBoxItem
    {
    public:
        explicit WorkspaceListItem (juce::ListBox& owner);

        // The workspace's name, "null" once it has gone.
        juce::String getItemText() override;
        juce::var getDragDescription() override { return "WorkspaceListItem"; }

        juce::WeakReference<Workspace> workspace;
    };

    WorkspacePanel (DataModule*, WorkspaceManager*);
    ~WorkspacePanel() override;

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override { return "DragWorkspace "; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    // The row menu's items.
    enum MenuIds
    {
        renameItem = 1,
        deleteItem = 2,
        updateItem = 3
    };

    static juce::PopupMenu createRowMenu();
    void performMenuItem (int itemId);

    juce::ListBox& getListBox() noexcept { return workspaceList; }
    juce::Label& getActiveLabel() noexcept { return labelActive; }
    LiquidButtonBar& getButtonBar() noexcept { return buttonBar; }

private:
    int getSelectedRow() const { return workspaceList.getSelectedRow (0); }

    WorkspaceManager& workspaces;

    juce::ListBox workspaceList { "ListBox" };
    juce::Label labelActive { "labelActive" };
    LiquidButtonBar buttonBar;
    IconButton createButton { "createButton", {} };
    IconButton updateButton { "updateButton", {} };
    IconButton recallButton { "recallButton", "Recall the layout of the selected workspace" };
    IconButton renameButton { "renameButton", "Rename the selected workspace" };
    IconButton deleteButton { "deleteButton", "Delete the selected workspace" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkspacePanel)
};
