/*
 * Keeps a row of buttons in step with the window manager's view sets, matched by position: button
 * i stands for set i. rebuildButtons fits the number of buttons to the number of sets, and
 * updateButtonStates then refreshes the names and lights the active one, so the two run in that
 * order wherever the count can change. Clicks and menu choices act on the manager, which holds the
 * sets; the strip keeps no copy of them beyond the button texts. Clicks arrive through the button
 * listener, right clicks through a mouse listener set on each button.
 */
#include "app/topbar/ViewSetBar.h"
#include "app/main/AppServices.h"
#include "app/topbar/ViewSetGrid.h"
#include "resources/Icons.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/TypedNumber.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/NameDialog.h"

namespace
{
    // The window manager's commands the two buttons stand for.
    constexpr juce::CommandID togglePluginWindowsCommand = 0x100660;
    constexpr juce::CommandID addViewSetCommand = 0x1001650;
}

ViewSetBar::ViewSetBar (PluginWindowManager& manager)
    : pluginWindowManager (manager)
{
    viewToggleButton.setName ("viewToggleButton");
    auto greenEye = Icons::createInColour ("Eye", UiColours::accent);
    const auto* eye = Icons::get ("Eye");
    viewToggleButton.setImages (greenEye.get(), eye, eye);
    viewToggleButton.setColour (IconButton::backgroundOnColourId, UiColours::attention);
    addAndMakeVisible (viewToggleButton);

    addViewSetButton.setName ("addViewSetButton");
    addViewSetButton.setBounds (0, 0, iconButtonWidth, 29);
    addViewSetButton.setImages (Icons::get ("Plus"), nullptr, nullptr);
    addViewSetButton.setColour (IconButton::backgroundColourId, UiColours::accent);
    addAndMakeVisible (addViewSetButton);

    dropDownButton.setName ("dropDownButton");
    dropDownButton.setImages (Icons::get ("ExpandDown"), nullptr, nullptr);
    dropDownButton.addListener (this);
    addAndMakeVisible (dropDownButton);

    // Until the window manager's commands are registered the two buttons
    // show disabled; they follow the commands from then on.
    if (commandManager != nullptr)
    {
        viewToggleButton.setCommandToTrigger (commandManager, togglePluginWindowsCommand, true);
        addViewSetButton.setCommandToTrigger (commandManager, addViewSetCommand, true);
    }
    else
    {
        viewToggleButton.setEnabled (false);
        addViewSetButton.setEnabled (false);
    }

    // Registered before the first build. The manager is held by reference and has to outlive the
    // strip, whose destructor takes the registration back.
    pluginWindowManager.addChangeListener (this);
    rebuildButtons();
    updateButtonStates();
}

ViewSetBar::~ViewSetBar()
{
    pluginWindowManager.removeChangeListener (this);
    dropDownButton.removeListener (this);
}

// Existing buttons are kept and only the difference is added or removed, so listeners are attached
// just once per button. Texts are rewritten for the whole row, since a renumbering moves sets
// without changing the count.
void ViewSetBar::rebuildButtons()
{
    const auto count = pluginWindowManager.getNumViewSets();

    // Surplus buttons go from the end, whichever set was deleted; the loop below then gives the
    // remaining ones their new names.
    if (viewSetButtons.size() > count)
        viewSetButtons.removeRange (count, viewSetButtons.size() - count);

    while (viewSetButtons.size() < count)
    {
        auto* button = viewSetButtons.add (new FlatButton ("button", {}, juce::translate ("Recall View Set, right click for options")));
        addAndMakeVisible (button);
        button->setColour (juce::TextButton::buttonOnColourId, UiColours::buttonOn);
        button->addListener (this);
        // Passes the button's mouse events to mouseUp as well, which is how a right click on it
        // reaches the menu. The false leaves out the button's own child components.
        button->addMouseListener (this, false);
    }

    for (int i = 0; i < count; ++i)
    {
        viewSetButtons[i]->setButtonText (pluginWindowManager.getViewSet (i)->getName());
        viewSetButtons[i]->setCornerText (juce::String (i + 1));
    }

    resized();
    // New buttons are added above the older children, so the two end icons are raised again. In a
    // strip 300 px wide the fourth set button spans 241 to 311 and would cover the icons at 238
    // and 269.
    viewToggleButton.toFront (false);
    dropDownButton.toFront (false);
}

void ViewSetBar::updateButtonStates()
{
    for (int i = 0; i < viewSetButtons.size(); ++i)
    {
        if (auto* set = pluginWindowManager.getViewSet (i))
            viewSetButtons[i]->setButtonText (set->getName());

        // All lights go out first and then one comes on. Neither step notifies, so lighting a
        // button is not taken for a click that recalls a set.
        viewSetButtons[i]->setToggleState (false, juce::dontSendNotification);
    }

    // An index outside the row, such as -1, gives a null pointer from the array, and then no
    // button is lit.
    if (auto* active = viewSetButtons[pluginWindowManager.getActiveViewSetIndex()])
        active->setToggleState (true, juce::dontSendNotification);
}

void ViewSetBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A change of name, order or active set leaves the count alone and needs only the cheaper
    // update. The corner numbers stay right then, as they depend on position alone.
    if (viewSetButtons.size() != pluginWindowManager.getNumViewSets())
        rebuildButtons();

    updateButtonStates();
}

void ViewSetBar::buttonClicked (juce::Button* button)
{
    if (button == &dropDownButton)
    {
        showViewSetGrid();
        return;
    }

    // A button that is not in the row gives -1 and is ignored.
    if (const auto index = viewSetButtons.indexOf (dynamic_cast<FlatButton*> (button)); index >= 0)
        pluginWindowManager.recallViewSet (index);
}

// Receives releases on the strip itself and, through the mouse listeners, on the set buttons;
// eventComponent tells which one it was.
void ViewSetBar::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        const auto index = viewSetButtons.indexOf (dynamic_cast<FlatButton*> (e.eventComponent));

        juce::PopupMenu menu;
        menu.addItem (1, juce::translate ("Rename View Set"));
        menu.addItem (4, juce::translate ("Renumber View Set"));
        menu.addItem (2, juce::translate ("Clone View Set"));
        menu.addItem (3, juce::translate ("Delete View Set"));
        // The menu blocks until it closes and gives 0 when dismissed, which performMenuItem
        // ignores. Deleting a set can delete the clicked button too, so afterwards eventComponent
        // may only be compared, not followed.
        performMenuItem (index, menu.showAt (e.eventComponent));
    }

    if (e.eventComponent == this)
        showViewSetGrid();
}

void ViewSetBar::performMenuItem (int index, int result)
{
    auto* set = pluginWindowManager.getViewSet (index);

    if (set == nullptr)
        return;

    // Copied before any dialog opens: the set may be gone when the dialog closes, and then its
    // pointer can no longer be read, while the id can still be looked up.
    const auto id = set->getId();

    switch (result)
    {
        case 1:
            // Through the manager, so the project counts the new name as a
            // change and remote clients learn it.
            if (auto name = set->getName(); askForText (juce::translate ("Rename View Set"), juce::translate ("View Set Name:"), "namebox", name))
            {
                // If the set was deleted while the dialog was open, the typed name is dropped.
                if (auto* renamed = findViewSetById (pluginWindowManager, id))
                    pluginWindowManager.renameViewSet (renamed, name);

                updateButtonStates();
            }
            break;

        case 4:
            // Text that starts with no number reads as 0, a position before
            // the first, which the manager takes as the last.
            if (juce::String number (index + 1); askForText (juce::translate ("Change View Set Number"), juce::translate ("New number:"),
                                                             "namebox", number))
            {
                if (auto* moved = findViewSetById (pluginWindowManager, id))
                {
                    const auto typed = TypedNumber::readWhole (number);
                    // The user counts from 1 and the manager from 0, so a typed 3 moves the set to
                    // index 2.
                    pluginWindowManager.moveViewSet (moved, typed > 0 ? typed - 1 : -1);
                }

                rebuildButtons();
                updateButtonStates();
            }
            break;

        case 2:
            // Cloning and deleting change the count, so the row is rebuilt at once and matches the
            // manager when this method returns.
            pluginWindowManager.cloneViewSet (*set);
            rebuildButtons();
            updateButtonStates();
            break;

        case 3:
            // The set's pointer is not used again after this call.
            pluginWindowManager.removeViewSet (set);
            rebuildButtons();
            updateButtonStates();
            break;

        default:
            break;
    }
}

void ViewSetBar::showViewSetGrid()
{
    auto grid = std::make_unique<ViewSetGrid> (pluginWindowManager);
    const auto width = getWidth();
    const auto columns = juce::jmax (1, width / ViewSetGrid::gridCellWidth);
    // The grid has one child per set, and the division rounds up: 300 px hold 3 columns of 96, so
    // 7 sets take (7 + 2) / 3 = 3 rows, 126 px high. The lower limit of 1 keeps a strip narrower
    // than one cell from dividing by zero and gives an empty grid one row.
    const auto rows = juce::jmax (1, (grid->getNumChildComponents() + columns - 1) / columns);
    grid->setSize (width, rows * ViewSetGrid::gridCellHeight);

    // The call-out takes ownership of the grid and this returns at once. With no parent component
    // given, the strip's bounds have to be in screen coordinates.
    juce::CallOutBox::launchAsynchronously (std::move (grid), getScreenBounds(), nullptr);
}

void ViewSetBar::resized()
{
    const auto w = getWidth(), h = getHeight();
    viewToggleButton.setBounds (w - iconButtonWidth, 0, iconButtonWidth, 29);
    dropDownButton.setBounds (w - 2 * iconButtonWidth, 0, iconButtonWidth, 29);

    // The row starts after the add button: the sets at index 0, 1 and 2 begin at 31, 101 and 171.
    for (int i = 0; i < viewSetButtons.size(); ++i)
        viewSetButtons[i]->setBounds (iconButtonWidth + viewSetButtonWidth * i, 0, viewSetButtonWidth, h);
}

void ViewSetBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323232));
}
