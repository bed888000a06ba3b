#pragma once

#include "ui/panels/snapshots/GlobalSnapshotTree.h"
#include "ui/toolkit/PropertiesPanelBase.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/buttons/LiquidButtonBar.h"

// The docked side panel of the project's global snapshots: the tree with its
// folders, and a bar that adds a snapshot, updates, recalls, renames and
// deletes the selected one, and adds a folder. Adding runs the application's
// "Add New Global Snapshot" command, so that the button and the shortcut do
// the same. Message thread only.
class GlobalSnapshotsPanel : public PropertiesPanelBase,
                             public juce::Button::Listener
{
public:
    explicit GlobalSnapshotsPanel (DataModule*);
    ~GlobalSnapshotsPanel() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    GlobalSnapshotTree& getTree() noexcept { return *tree; }

    std::unique_ptr<IconButton> createButton, updateButton, recallButton, renameButton, deleteButton, folderButton;
    std::unique_ptr<GlobalSnapshotTree> tree;
    std::unique_ptr<LiquidButtonBar> buttonBar;

    JUCE_DECLARE_NON_COPYABLE (GlobalSnapshotsPanel)
};
