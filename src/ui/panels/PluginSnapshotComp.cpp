/*
 * Shows the snapshots of the selected processor and passes commands on them to its snapshot list.
 * processorSelected finds the owner of that list, and nearly everything else reaches the list
 * through getSnapshotList, which is null when the processor has none. Buttons, menus and double
 * clicks act on the selected row. The list's change messages come back through
 * changeListenerCallback, which refreshes the rows and the label. stopListening has to run while
 * snapshotOwner still names the old owner, and startListening after it names the new one.
 */
#include "ui/panels/PluginSnapshotComp.h"

#include "app/main/AppServices.h"
#include "processors/KsProcessorBase.h"
#include "processors/snapshots/ProcessorWithSnapshot.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "resources/Icons.h"

#include <utility>

namespace
{
    const juce::String noSnapshot { "Active: No Snapshot" };
} // namespace

//==============================================================================
PluginSnapshotComp::SnapshotListItem::SnapshotListItem (juce::ListBox& ownerList)
    : DraggableListBoxItem (ownerList)
{
}

// The active flag means the reverse of what it seems to: refreshComponentForRow sets it when the
// snapshot's type does not match, so true adds the suffix.
juce::String PluginSnapshotComp::SnapshotListItem::getItemText()
{
    if (snapshot == nullptr)
        return "Null";

    return active ? snapshot->getName() + " " + "(incompatible)" : snapshot->getName();
}

//==============================================================================
PluginSnapshotComp::PluginSnapshotComp (PluginWindowManager* manager, DataModule* data)
    : PluginEditorBase (manager, data)
{
    showAnyProcessor = true;

    listBox.setModel (this);
    // With false, events of the list's inner components are not passed on. mouseUp hears of clicks
    // on the list box itself, while clicks on rows arrive through the model.
    listBox.addMouseListener (this, false);
    addAndMakeVisible (listBox);

    labelActive.setText (noSnapshot, juce::dontSendNotification);
    labelActive.setTooltip ("The snapshot that was last recalled or updated");
    labelActive.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    labelActive.setJustificationType (juce::Justification::centredLeft);
    labelActive.setEditable (false, false, false);
    labelActive.setColour (juce::Label::textColourId, juce::Colour (0xffe9e9e9));
    labelActive.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    labelActive.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (labelActive);

    buttonBar.setName ("buttonBar");
    const std::pair<IconButton*, const char*> buttons[] = {
        { &createbutton, "plugin-snapshot-create" }, { &updateButton, "plugin-snapshot-update" },
        { &recallButton, "plugin-snapshot-recall" }, { &renameButton, "plugin-snapshot-rename" },
        { &deleteButton, "plugin-snapshot-delete" }
    };

    for (const auto& [button, icon] : buttons)
    {
        button->setColour (IconButton::backgroundColourId, buttonFace);
        button->setImages (Icons::get (icon), nullptr, nullptr);
        button->addListener (this);
        buttonBar.addAndMakeVisible (button);
    }

    addAndMakeVisible (buttonBar);

    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());

    setSize (233, 184);
    setEnabled (false);
}

// Once the base destructor runs, virtual calls no longer reach this class, so its own
// stopListening has to be called here or the snapshot list would keep a pointer to a destroyed
// panel.
PluginSnapshotComp::~PluginSnapshotComp()
{
    // The base lets go of the processor; the list goes first.
    stopListening();
    listBox.removeMouseListener (this);
    listBox.setModel (nullptr);
}

//==============================================================================
SnapshotListBase* PluginSnapshotComp::getSnapshotList() const
{
    return snapshotOwner != nullptr ? &snapshotOwner->getSnapshotList() : nullptr;
}

void PluginSnapshotComp::processorSelected()
{
    // The cast gives null for no processor and for one without snapshots; the panel is then
    // disabled and lists nothing. startListening runs after this and depends on the new owner
    // being in place.
    snapshotOwner = dynamic_cast<ProcessorWithSnapshot*> (processor);
    setEnabled (snapshotOwner != nullptr);
}

void PluginSnapshotComp::startListening()
{
    if (auto* list = getSnapshotList())
        list->addChangeListener (this);
}

void PluginSnapshotComp::stopListening()
{
    if (auto* list = getSnapshotList())
        list->removeChangeListener (this);
}

void PluginSnapshotComp::showProcessor()
{
    listBox.updateContent();

    if (auto* list = getSnapshotList())
    {
        auto* current = list->getCurrentSnapshot();
        labelActive.setText (current != nullptr ? "Active: " + current->getName() : noSnapshot, juce::dontSendNotification);
    }
}

void PluginSnapshotComp::clearProcessor()
{
    // The list of the processor let go is no longer listened to (stopListening
    // ran while it was held), so forgetting it here loses nothing.
    snapshotOwner = nullptr;
    // With the owner forgotten, getNumRows answers 0 and the list drops its rows.
    listBox.updateContent();
    setEnabled (false);
    labelActive.setText (noSnapshot, juce::dontSendNotification);
}

void PluginSnapshotComp::refreshAndRepaint()
{
    showProcessor();
    listBox.repaint();
}

// Serves both the window manager's selection and the snapshot list's changes. The base goes first
// because a new selection replaces snapshotOwner through the hooks, and the test below has to see
// the new owner.
void PluginSnapshotComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    PluginEditorBase::changeListenerCallback (source);

    if (snapshotOwner != nullptr)
        showProcessor();

    listBox.repaint();
}

//==============================================================================
int PluginSnapshotComp::getNumRows()
{
    auto* list = getSnapshotList();
    return list != nullptr ? list->getNumSnapshots() : 0;
}

juce::Component* PluginSnapshotComp::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    auto* list = getSnapshotList();

    // The list box hands over ownership of the existing component: it must be returned or deleted
    // here. With three snapshots, row 3 is already past the end, so its component is deleted and
    // null returned. Deleting a null one does nothing.
    if (list == nullptr || row >= list->getNumSnapshots() || row < 0)
    {
        delete existing;
        return nullptr;
    }

    auto* item = dynamic_cast<SnapshotListItem*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new SnapshotListItem (listBox);
    }

    auto* snapshot = list->getSnapshot (row);
    // An item can come back for a different row or snapshot, so everything it shows is written
    // again, not just what a new item would need.
    item->snapshot = snapshot;
    item->processor = processor;
    item->setRow (row);
    item->setSelected (isRowSelected);
    item->setHighlighted (snapshot == list->getCurrentSnapshot());
    item->setActive (! snapshot->doesTypeMatch());
    item->repaint();
    return item;
}

void PluginSnapshotComp::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() || snapshotOwner == nullptr)
        return;

    // The mouse-down selected the row before this.
    performMenuItem (createRowMenu().show());
}

// The first click of the pair has selected the row, so the selection stands in for the row passed
// in.
void PluginSnapshotComp::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    if (auto* list = getSnapshotList())
        list->recallSnapshot (getSelectedRow());
}

void PluginSnapshotComp::mouseUp (const juce::MouseEvent& e)
{
    // On the panel's margin or the list box's own border; the rows and the
    // list's inside report through the model.
    if (e.eventComponent != this && e.eventComponent != &listBox)
        return;

    if (! e.mods.isPopupMenu() || snapshotOwner == nullptr)
        return;

    performMenuItem (createMarginMenu().show());
}

// The numbers returned are the ids, not positions: Update is the first entry but returns 3. The
// ids start at 1 because a dismissed menu returns 0, which performMenuItem lets fall to its
// default case.
juce::PopupMenu PluginSnapshotComp::createRowMenu()
{
    juce::PopupMenu menu;
    menu.addItem (updateItem, "Update");
    menu.addItem (renameItem, "Rename");
    menu.addItem (deleteItem, "Delete");
    menu.addItem (saveToFileItem, "Save To File");
    menu.addItem (loadFromFileItem, "Load From File");
    return menu;
}

juce::PopupMenu PluginSnapshotComp::createMarginMenu()
{
    juce::PopupMenu menu;
    menu.addItem (loadFromFileItem, "Load From File");
    return menu;
}

void PluginSnapshotComp::performMenuItem (int itemId)
{
    // Fetched afresh and not handed in by the caller, because the menu has run its own loop since
    // the click and the selected processor may have changed meanwhile.
    auto* list = getSnapshotList();

    if (list == nullptr)
        return;

    // This is -1 when no row is selected, and the value is passed on to the list as it is. Loading
    // from a file does not use it, which is why the margin menu can offer it without a selection.
    const auto row = getSelectedRow();

    switch (itemId)
    {
        case updateItem: updateSelected(); break;
        case renameItem: list->renameSnapshot (row); break;
        case deleteItem: list->deleteSnapshot (row); break;
        case saveToFileItem: list->saveSnapshotToFile (row); break;
        case loadFromFileItem: SnapshotListBase::loadSnapshotFromFile (*list); break;
        default: break;
    }
}

void PluginSnapshotComp::updateSelected()
{
    if (auto* list = getSnapshotList())
    {
        // The list sends no change message for an update: the label is
        // brought up to date here.
        list->updateSnapshot (getSelectedRow(), true);
        refreshAndRepaint();
    }
}

//==============================================================================
void PluginSnapshotComp::buttonClicked (juce::Button* button)
{
    auto* list = getSnapshotList();

    if (list == nullptr)
        return;

    // Creating needs no selection; the other commands act on this row. Updating goes through
    // updateSelected, shared with the menu, because it has to refresh the panel itself.
    const auto row = getSelectedRow();

    if (button == &createbutton)
        list->createSnapshot ({});
    else if (button == &updateButton)
        updateSelected();
    else if (button == &recallButton)
        list->recallSnapshot (row);
    else if (button == &renameButton)
        list->renameSnapshot (row);
    else if (button == &deleteButton)
        list->deleteSnapshot (row);
}

void PluginSnapshotComp::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Stacked from the top: at the initial 233 by 184 the list spans 3 to 136, the label 136 to
    // 151 and the button bar 153 to 182. Extra height goes to the list alone.
    listBox.setBounds (3, 3, w - 6, h - 51);
    labelActive.setBounds (0, h - 48, w - 6, 15);
    buttonBar.setBounds (2, h - 31, w - 4, 29);
}
