/*
 * Lays out the tree of global snapshots above a bar of icon buttons and passes the clicks on. Five
 * of the buttons arrive at buttonClicked, which hands each to the matching method of the tree; the
 * panel keeps no selection of its own. The create button takes another path, through the command
 * manager, and has no listener here. The panel owns the buttons, but they are shown as children of
 * the bar.
 */
#include "ui/panels/snapshots/GlobalSnapshotsPanel.h"

#include "app/main/AppServices.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// The application command that adds a global snapshot.
constexpr juce::CommandID addGlobalSnapshotCommand = 0x101200;

// Sets only the first of the three images. The caller owns the result, which does not show until
// it is added to a parent.
std::unique_ptr<IconButton> makeButton (const juce::String& name, const juce::String& tooltip, const juce::String& icon,
                                        juce::Colour background)
{
    auto button = std::make_unique<IconButton> (name, tooltip);
    button->setImages (Icons::get (icon), nullptr, nullptr);
    button->setColour (IconButton::backgroundColourId, background);
    return button;
}
} // namespace

GlobalSnapshotsPanel::GlobalSnapshotsPanel (DataModule* data)
    : PropertiesPanelBase (data)
{
    createButton = makeButton ("createbutton", {}, "add", UiColours::toggleOn);
    updateButton = makeButton ("updateButton", "Update the selected snapshot", "gs-update", UiColours::buttonOn);
    recallButton = makeButton ("recallButton", "Recall the selected snapshot", "gs-recall", UiColours::toggleOn);
    renameButton = makeButton ("renameButton", "Rename the selected snapshot", "gs-rename", UiColours::titleBar);
    deleteButton = makeButton ("deleteButton", "Delete the selected snapshot", "gs-delete", UiColours::attention);
    folderButton = makeButton ("folderButton", "Add folder", "gs-folder", UiColours::toggleOn);

    tree = std::make_unique<GlobalSnapshotTree> (data);
    buttonBar = std::make_unique<LiquidButtonBar>();
    buttonBar->setName ("buttonBar");
    addAndMakeVisible (*tree);
    addAndMakeVisible (*buttonBar);

    for (auto* button : { createButton.get(), updateButton.get(), recallButton.get(), renameButton.get(), deleteButton.get(),
                          folderButton.get() })
    {
        buttonBar->addAndMakeVisible (button);

        // The create button's click is left to its command, and buttonClicked has no branch for
        // it.
        if (button != createButton.get())
            button->addListener (this);
    }

    // The button is the command's: its tooltip is the command's description.
    if (commandManager != nullptr)
        createButton->setCommandToTrigger (commandManager, addGlobalSnapshotCommand, true);

    setSize (200, 200);
}

GlobalSnapshotsPanel::~GlobalSnapshotsPanel()
{
    // Tree and bar go while the buttons, which are the bar's children, still exist.
    tree.reset();
    buttonBar.reset();
}

void GlobalSnapshotsPanel::resized()
{
    // In a panel 200 high the tree covers y 2 to 168 and the bar 169 to 198, leaving one pixel
    // between them and two below. The 34 and the 31 therefore have to change together with the
    // bar's height of 29.
    tree->setBounds (2, 2, getWidth() - 4, getHeight() - 34);
    buttonBar->setBounds (2, getHeight() - 31, getWidth() - 4, 29);
}

void GlobalSnapshotsPanel::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}

void GlobalSnapshotsPanel::buttonClicked (juce::Button* button)
{
    if (button == updateButton.get())
        tree->updateSelectedSnapshot();
    else if (button == recallButton.get())
        tree->recallSelectedSnapshot();
    else if (button == renameButton.get())
        tree->renameSelectedSnapshot();
    else if (button == deleteButton.get())
        tree->deleteSelectedSnapshots();
    else if (button == folderButton.get())
        tree->addNewFolder ({});
}
