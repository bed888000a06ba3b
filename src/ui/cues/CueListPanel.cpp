/*
 * Lists the manager's cue lists and turns button presses and double-clicks into calls to the
 * manager and the window manager. No list data is copied: a row number is the index of a list in
 * the manager, and its text is read when the row is painted. The display is kept current in two
 * ways: a change message from the manager refreshes the rows and the set of watched lists, and the
 * name watch repaints the box.
 */
#include "ui/cues/CueListPanel.h"

#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "resources/Icons.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/buttons/LiquidButtonBar.h"
#include "ui/toolkit/lists/ListRowPainters.h"

// The list manager is used without a null check, here and in the other methods, so it must not be
// null and must outlive the panel.
CueListPanel::CueListPanel (DataModule* data, CueListManager* lists, CueListWindowManager* windows)
    : PropertiesPanelBase (data), cueListManager (lists), windowManager (windows)
{
    cueListBox = std::make_unique<juce::ListBox> ("ListBox", this);
    cueListBox->setName ("cueListBox");
    addAndMakeVisible (*cueListBox);

    buttonBar = std::make_unique<LiquidButtonBar>();
    buttonBar->setName ("buttonBar");
    addAndMakeVisible (*buttonBar);

    createbutton = std::make_unique<IconButton> ("createbutton", TRANS ("Add new cue list"));
    renameButton = std::make_unique<IconButton> ("renameButton", TRANS ("Rename the selected cue list"));
    deleteButton = std::make_unique<IconButton> ("deleteButton", TRANS ("Delete the selected cue list"));

    const std::pair<IconButton*, const char*> buttons[] = { { createbutton.get(), "plugin-snapshot-create" },
                                                            { renameButton.get(), "plugin-snapshot-rename" },
                                                            { deleteButton.get(), "plugin-snapshot-delete" } };

    for (const auto& [button, icon] : buttons)
    {
        // Dark enough that the green, white and pink symbols read on it.
        button->setColour (IconButton::backgroundColourId, juce::Colour (0xff202020));
        button->setImages (Icons::get (icon), nullptr, nullptr);
        button->addListener (this);
        // The bar becomes the parent of the button, but the panel's member still owns it.
        buttonBar->addAndMakeVisible (button);
    }

    cueListManager->addChangeListener (this);
    // Lists that exist already are watched from the start, without waiting for a change message.
    followListNames();
    // Last, because it triggers resized(), which needs the list box and the button bar.
    setSize (200, 200);
}

// The list box has a plain pointer to this panel as its model, so it is cleared before the panel
// goes. listNames is the last member declared and so the first destroyed, which means its callback
// cannot reach a deleted list box.
CueListPanel::~CueListPanel()
{
    cueListManager->removeChangeListener (this);
    cueListBox->setModel (nullptr);
}

int CueListPanel::getNumRows()
{
    return cueListManager->getNumCueLists();
}

void CueListPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A row the manager has no list for is drawn as an error text.
    auto* list = cueListManager->getCueList (row);
    const auto text = list != nullptr ? list->getDisplayName() : juce::String ("*error*");
    paintListRow (text, row, g, width, height, selected, juce::Colour(), juce::Colour(), 3);
}

void CueListPanel::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    // The press has selected the row under the pointer already.
    if (auto* list = cueListManager->getCueList (cueListBox->getSelectedRow()))
        windowManager->show (list);
}

void CueListPanel::buttonClicked (juce::Button* button)
{
    // Handled ahead of the row check, since adding a list needs no selection.
    if (button == createbutton.get())
    {
        windowManager->show (cueListManager->addCueList());
        return;
    }

    // Without a selected row there is nothing to rename or to ask about.
    const auto row = cueListBox->getSelectedRow();

    if (row < 0)
        return;

    if (button == renameButton.get())
    {
        cueListManager->renameCueList (row);
        cueListBox->repaintRow (row);
    }
    else if (button == deleteButton.get())
    {
        // The list box is not updated here. Its row count is read again in
        // changeListenerCallback().
        cueListManager->deleteCueList (row);
    }
}

// Hands over the complete set of current lists each time, in the manager's order, not just what
// changed.
void CueListPanel::followListNames()
{
    std::vector<Cue*> lists;

    for (int i = 0; i < cueListManager->getNumCueLists(); ++i)
        lists.push_back (cueListManager->getCueList (i));

    listNames.follow (lists);
}

void CueListPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    followListNames();
    // updateContent() picks up a changed number of rows, while the repaint covers texts that
    // changed with the number staying the same.
    cueListBox->updateContent();
    cueListBox->repaint();
}

// At the initial 200 by 200 the list box covers y 2 to 168 and the button bar 169 to 198, both 196
// wide.
void CueListPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    cueListBox->setBounds (2, 2, w - 4, h - 34);
    buttonBar->setBounds (2, h - 31, w - 4, 29);
}
