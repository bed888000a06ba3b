/*
 * Lists the workspaces and turns clicks, buttons and the row menu into calls on the
 * WorkspaceManager. The panel holds no copy of the data: it is the list's model and asks the
 * manager for row count, names and active entry whenever rows are refreshed. Actions do not touch
 * the display themselves; the manager's change message leads to changeListenerCallback, which
 * updates list and label. Actions that need a target use the selected row, which is separate from
 * the active workspace.
 */
#include "app/panels/WorkspacePanel.h"

#include "app/main/AppServices.h"
#include "project/WorkspaceManager.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

#include <utility>

//==============================================================================
WorkspacePanel::WorkspaceListItem::WorkspaceListItem (juce::ListBox& ownerList)
    : DraggableListBoxItem (ownerList)
{
}

juce::String WorkspacePanel::WorkspaceListItem::getItemText()
{
    // The weak reference turns null when the workspace is deleted, so a row drawn before the next
    // refresh does not reach into freed memory.
    return workspace != nullptr ? workspace->getName() : juce::String ("null");
}

//==============================================================================
WorkspacePanel::WorkspacePanel (DataModule* data, WorkspaceManager* manager)
    : PropertiesPanelBase (data), workspaces (*manager)
{
    workspaceList.setModel (this);
    addAndMakeVisible (workspaceList);

    labelActive.setText ("Active: No Workspace", juce::dontSendNotification);
    labelActive.setTooltip ("The workspace that was last added or recalled");
    labelActive.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    labelActive.setJustificationType (juce::Justification::centredLeft);
    labelActive.setEditable (false, false, false);
    labelActive.setColour (juce::Label::textColourId, juce::Colour (0xffe9e9e9));
    addAndMakeVisible (labelActive);

    buttonBar.setName ("buttonBar");
    // Pairs the buttons with their icons, so one loop gives them the same set-up. The order here
    // is also the order in which they join the bar.
    const std::pair<IconButton*, const char*> buttons[] = {
        { &createButton, "plugin-snapshot-create" }, { &updateButton, "plugin-snapshot-update" },
        { &recallButton, "plugin-snapshot-recall" }, { &renameButton, "plugin-snapshot-rename" },
        { &deleteButton, "plugin-snapshot-delete" }
    };

    for (const auto& [button, icon] : buttons)
    {
        // Dark enough that the green, blue and pink symbols read on it.
        button->setColour (IconButton::backgroundColourId, juce::Colour (0xff202020));
        button->setImages (Icons::get (icon), nullptr, nullptr);
        button->addListener (this);
        buttonBar.addAndMakeVisible (button);
    }

    // Their tooltips are the commands' descriptions.
    if (commandManager != nullptr)
    {
        // These two also have this panel as listener from the loop above, but buttonClicked
        // ignores them, so a click does not act twice.
        createButton.setCommandToTrigger (commandManager, WorkspaceManager::addNewWorkspace, true);
        updateButton.setCommandToTrigger (commandManager, WorkspaceManager::updateActiveWorkspaceCommand, true);
    }

    addAndMakeVisible (buttonBar);
    workspaces.addChangeListener (this);
    // Runs resized, which lays out the list, the label and the bar.
    setSize (300, 300);
}

WorkspacePanel::~WorkspacePanel()
{
    workspaces.removeChangeListener (this);
    // The list is a member and is destroyed after this body, so it is detached from its model,
    // this panel, while the panel is still intact.
    workspaceList.setModel (nullptr);
}

//==============================================================================
int WorkspacePanel::getNumRows()
{
    return workspaces.getNumWorkspaces();
}

// The list hands over the row's previous component and takes ownership of what is returned. That
// component must be returned again or deleted here, or it would leak.
juce::Component* WorkspacePanel::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    // JUCE may ask for rows past the end, to fill the visible area or after entries have gone.
    // Such rows get no component.
    if (row < 0 || row >= workspaces.getNumWorkspaces())
    {
        delete existing;
        return nullptr;
    }

    // A component of the right type is reused for whatever row it now serves, so all its fields
    // are set again below. The cast gives null for no component as well as for one of another
    // type.
    auto* item = dynamic_cast<WorkspaceListItem*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new WorkspaceListItem (workspaceList);
    }

    auto* workspace = workspaces.getWorkspace (row);
    item->workspace = workspace;
    item->setRow (row);
    item->setSelected (isRowSelected);
    // The highlight marks the active workspace and the selection marks the row the buttons work
    // on. They can be two different rows.
    item->setHighlighted (workspace == workspaces.getActiveWorkspace());
    item->repaint();
    return item;
}

void WorkspacePanel::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    // The press has selected the row already.
    if (e.mods.isRightButtonDown())
        performMenuItem (createRowMenu().show());
}

void WorkspacePanel::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    // The first press of the double-click has already selected this row, so the selection stands
    // in for the row argument.
    workspaces.recallWorkspace (getSelectedRow());
}

juce::PopupMenu WorkspacePanel::createRowMenu()
{
    juce::PopupMenu menu;
    menu.addItem (updateItem, "Update");
    menu.addItem (renameItem, "Rename");
    menu.addItem (deleteItem, "Delete");
    return menu;
}

void WorkspacePanel::performMenuItem (int itemId)
{
    // Read once the menu has closed, so the action applies to the row selected at that moment.
    const auto row = getSelectedRow();

    switch (itemId)
    {
        // Into the chosen workspace; the active one stays as it is.
        case updateItem: workspaces.updateWorkspace (row); break;
        case renameItem: workspaces.renameWorkspace (row, {}); break;
        case deleteItem: workspaces.deleteWorkspace (row); break;
        // A menu dismissed without a choice returns 0. The item ids start at 1, so that case ends
        // here and nothing happens.
        default: break;
    }
}

//==============================================================================
void WorkspacePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The row count has to be brought up to date first, as workspaces may have been added or
    // deleted. The repaint then covers changes that leave the count alone, such as a new name.
    workspaceList.updateContent();
    workspaceList.repaint();

    // There may be no active workspace, so the pointer is tested before its name is read.
    auto* active = workspaces.getActiveWorkspace();
    labelActive.setText (active != nullptr ? "Active: " + active->getName() : juce::String ("No Active Workspace"),
                         juce::dontSendNotification);
}

void WorkspacePanel::buttonClicked (juce::Button* button)
{
    // Create and update run their commands; an index of no row is ignored.
    const auto row = getSelectedRow();

    // With no row selected the index is -1, which is passed on as it is.
    if (button == &recallButton)
        workspaces.recallWorkspace (row);
    else if (button == &renameButton)
        workspaces.renameWorkspace (row, {});
    else if (button == &deleteButton)
        workspaces.deleteWorkspace (row);
}

void WorkspacePanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The list takes the height that the fixed lower part leaves. At a height of 300 it ends at
    // 252, the label runs from 253 to 268 and the bar from 269 to 298.
    workspaceList.setBounds (2, 2, w - 4, h - 50);
    labelActive.setBounds (0, h - 47, w - 6, 15);
    buttonBar.setBounds (2, h - 31, w - 4, 29);
}

void WorkspacePanel::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}
