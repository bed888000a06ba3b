/*
 * Builds one cell per view set and turns clicks, drags and menu choices into calls on the window
 * manager. A cell's position matches the manager's order, while the id it carries names its set
 * whatever the order. refresh deletes and remakes the cells when their number changes;
 * updateButtons only rewrites names and the lit state. The manager is changed first and the cells
 * are then brought into line with it.
 */
#include "app/topbar/ViewSetGrid.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/NameDialog.h"

namespace
{
    const char* const recallTooltip = "Recall View Set, right click for options";
}

// Searches the sets in order and returns the first match; null means that the set no longer
// exists, which callers have to check.
ViewSet* findViewSetById (PluginWindowManager& manager, int id)
{
    for (int i = 0; i < manager.getNumViewSets(); ++i)
        if (manager.getViewSet (i)->getId() == id)
            return manager.getViewSet (i);

    return nullptr;
}

ViewSetGrid::ViewSetGrid (PluginWindowManager& windowManager)
    : manager (windowManager)
{
    setCellSize (gridCellWidth, gridCellHeight);
    refresh();
}

ViewSetGrid::~ViewSetGrid()
{
    // The cells leave the component tree before the array that owns them deletes them; refresh
    // keeps the same order.
    removeAllChildren();
    buttons.clear();
}

void ViewSetGrid::refresh()
{
    removeAllChildren();
    buttons.clear();

    for (int i = 0; i < manager.getNumViewSets(); ++i)
    {
        auto* set = manager.getViewSet (i);
        auto* button = buttons.add (new ViewSetGridButton (set->getId(), "button", {}, juce::translate (recallTooltip)));
        addAndMakeVisible (button);
        button->addListener (this);
        button->addMouseListener (this, false);
        button->setButtonText (set->getName());
        button->setCornerText (juce::String (i + 1));
    }

    resized();
    updateButtons();
}

void ViewSetGrid::updateButtons()
{
    // The number of sets can change elsewhere while the grid is open, so the loop stops at the
    // shorter of the two lists.
    const auto count = juce::jmin (manager.getNumViewSets(), buttons.size());

    for (int i = 0; i < count; ++i)
    {
        buttons[i]->setButtonText (manager.getViewSet (i)->getName());
        buttons[i]->setToggleState (false, juce::dontSendNotification);
    }

    // The array gives null for an index outside it, so with no active set every cell stays unlit.
    if (auto* active = buttons[manager.getActiveViewSetIndex()])
        active->setToggleState (true, juce::dontSendNotification);
}

void ViewSetGrid::buttonClicked (juce::Button* button)
{
    if (auto* cell = dynamic_cast<ViewSetGridButton*> (button); cell != nullptr && buttons.contains (cell))
    {
        // Recalled by id and not by position: if sets were moved elsewhere since the grid was
        // built, the cell still recalls its own set.
        manager.recallViewSetById (cell->getViewSetId());
        updateButtons();
    }
}

void ViewSetGrid::itemMoved (int oldIndex, int newIndex)
{
    // The manager moves the set first, then the cell follows with its id. With cells A, B and C,
    // moving 0 to 2 gives B, C, A with corner numbers 2, 3, 1. A target past the end is limited to
    // the last cell: of five cells, 9 becomes 4.
    if (auto* set = manager.getViewSet (oldIndex))
        manager.moveViewSet (set, newIndex);

    // The cells keep their corner numbers until the grid is built again: the
    // user sees which set went where.
    if (oldIndex != newIndex && juce::isPositiveAndBelow (oldIndex, buttons.size()))
        buttons.move (oldIndex, juce::jlimit (0, buttons.size() - 1, newIndex));

    updateButtons();
}

void ViewSetGrid::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    // A release outside every button has no set to act on.
    const auto index = buttons.indexOf (dynamic_cast<ViewSetGridButton*> (e.eventComponent));

    if (index < 0)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, juce::translate ("Rename View Set"));
    menu.addItem (2, juce::translate ("Clone View Set"));
    menu.addItem (3, juce::translate ("Delete View Set"));
    // Blocks until the menu closes; a dismissed menu gives 0, for which performMenuItem does
    // nothing.
    const auto result = menu.showAt (buttons[index]);

    performMenuItem (index, result);
}

void ViewSetGrid::performMenuItem (int index, int result)
{
    auto* set = manager.getViewSet (index);

    if (set == nullptr)
        return;

    switch (result)
    {
        case 1:
        {
            // Kept because the set's pointer may be stale once the dialog returns.
            const auto id = set->getId();

            if (auto name = set->getName(); askForText (juce::translate ("Rename View Set"), juce::translate ("View Set Name:"), "namebox", name))
            {
                if (auto* renamed = findViewSetById (manager, id))
                    manager.renameViewSet (renamed, name);

                // A rename leaves the number of cells alone, so they are kept; the clone and
                // delete cases need refresh for new cells and corner numbers.
                updateButtons();
            }
            break;
        }

        case 2:
            manager.cloneViewSet (*set);
            refresh();
            break;

        case 3:
            manager.removeViewSet (set);
            refresh();
            break;

        default:
            break;
    }
}
