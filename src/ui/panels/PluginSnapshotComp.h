#pragma once

#include "ui/panels/PluginEditorBase.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/buttons/LiquidButtonBar.h"
#include "ui/toolkit/lists/DraggableListBoxItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ProcessorWithSnapshot;
class SnapshotBase;
class SnapshotListBase;

// The side panel of the selected processor's snapshots, a plug-in's or a
// chain's: it lists them and creates, updates, recalls, renames, deletes,
// saves and loads them. The list itself, its order, its dialogs and its files
// are the model's; this is its view and its command surface. The label names
// the snapshot last recalled or updated. A row dragged onto a plug-in
// header pastes its snapshot there. Message thread.
class PluginSnapshotComp : public PluginEditorBase,
                           public juce::Component,
                           public juce::ListBoxModel,
                           public juce::Button::Listener
{
public:
    // One row: the snapshot it shows and the processor whose list holds it,
    // both read by the drop targets.
    class SnapshotListItem : public DraggableListBoxItem
    {
    public:
        explicit SnapshotListItem (juce::ListBox& owner);

        // The name, with " (incompatible)" when it does not fit the plug-in;
        // "Null" once the snapshot has gone.
        juce::String getItemText() override;
        juce::var getDragDescription() override { return dragDescription; }

        juce::WeakReference<SnapshotBase> snapshot;
        KsProcessorBase* processor = nullptr;

        static constexpr const char* dragDescription = "PluginSnapshotListItem";
    };

    PluginSnapshotComp (PluginWindowManager*, DataModule*);
    ~PluginSnapshotComp() override;

    // PluginEditorBase
    void processorSelected() override;
    void startListening() override;
    void stopListening() override;
    void showProcessor() override;
    void clearProcessor() override;
    virtual void refreshAndRepaint();

    // The selection, and the owner's snapshot list.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override { return "PluginSnapshotDrag"; }

    void buttonClicked (juce::Button*) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    // The menus of a row and of the margin, and what their items do to the
    // selected row; the menus are shown synchronously at the mouse.
    enum MenuIds
    {
        renameItem = 1,
        deleteItem = 2,
        updateItem = 3,
        saveToFileItem = 4,
        loadFromFileItem = 5
    };

    static juce::PopupMenu createRowMenu();
    static juce::PopupMenu createMarginMenu();
    void performMenuItem (int itemId);

    SnapshotListBase* getSnapshotList() const;

    // The buttons' face: dark enough that the green, blue and pink symbols
    // read on it.
    static inline const juce::Colour buttonFace { 0xff202020 };
    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::Label& getActiveLabel() noexcept { return labelActive; }

private:
    int getSelectedRow() const { return listBox.getSelectedRow (0); }
    void updateSelected();

    ProcessorWithSnapshot* snapshotOwner = nullptr;

    juce::ListBox listBox { "listBox" };
    juce::Label labelActive { "labelActive" };
    LiquidButtonBar buttonBar;
    IconButton createbutton { "createbutton", "Create a new plugin snapshot" };
    IconButton updateButton { "updateButton", "Update the selected snapshot with the current plugin settings" };
    IconButton recallButton { "recallButton", "Recall the selected snapshot" };
    IconButton renameButton { "renameButton", "Rename the selected snapshot" };
    IconButton deleteButton { "deleteButton", "Delete selected snapshots" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSnapshotComp)
};
