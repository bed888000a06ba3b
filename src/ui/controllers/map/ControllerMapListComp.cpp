/*
 * Lists the maps of a controller manager and turns the button bar's clicks into calls on it. The
 * list keeps no copy of the maps: rows are counted and painted from the manager on demand, and its
 * change messages make the list ask again. Quick Assign takes a different path from the other
 * buttons, going through the command manager instead of buttonClicked. The manager is held weakly,
 * and with it gone the list is empty and the buttons handled here do nothing.
 */
#include "ui/controllers/map/ControllerMapListComp.h"

#include "app/main/AppServices.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "project/ProjectDialogs.h"
#include "resources/Icons.h"
#include "ui/controllers/EditorLabels.h"
#include "ui/toolkit/lists/ListRowPainters.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
constexpr int quickAssignCommand = 0x101400;
constexpr int mapControllersCommand = 0x100502;
} // namespace

ControllerMapListComp::ControllerMapListComp (ControllerManager* controllerManager) : manager (controllerManager)
{
    styleEditorLabel (headLabel, 17.0f);
    headLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (headLabel);

    listBox.setModel (this);
    addAndMakeVisible (listBox);
    addAndMakeVisible (buttonBar);

    const struct
    {
        IconButton& button;
        const char* icon;
    } buttons[] = {
        { createbutton, "Plus" },
        { renameButton, "rename" },
        { deleteButton, "map-delete" },
        { duplicateButton, "map-duplicate" },
        { quickAssignButton, "quick-assign" },
        { mapEditorButton, "map-editor" },
    };

    for (auto& b : buttons)
    {
        // An icon that is not found leaves its button without an image, but the button still
        // works.
        if (auto* icon = Icons::get (b.icon))
            b.button.setImages (icon, nullptr, nullptr);

        b.button.imageMargin = 4.0f;
        buttonBar.addAndMakeVisible (b.button);

        // Quick Assign triggers its command by itself, and buttonClicked has no branch for it.
        if (&b.button != &quickAssignButton)
            b.button.addListener (this);
    }

    // The button follows the command, ticked while the controllers learn;
    // the manager's own change messages keep it current between command
    // updates.
    quickAssignButton.setColour (IconButton::backgroundOnColourId, UiColours::toggleOn);

    if (commandManager != nullptr)
        quickAssignButton.setCommandToTrigger (commandManager, quickAssignCommand, true);

    if (manager != nullptr)
    {
        manager->addChangeListener (this);
        quickAssignButton.setToggleState (manager->isLearnMode(), juce::dontSendNotification);
    }

    setSize (300, 340);
    listBox.updateContent();
}

ControllerMapListComp::~ControllerMapListComp()
{
    if (auto* m = manager.get())
        m->removeChangeListener (this);

    listBox.setModel (nullptr);
}

int ControllerMapListComp::getNumRows()
{
    auto* m = manager.get();
    return m != nullptr ? m->getNumMaps() : 0;
}

void ControllerMapListComp::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* m = manager.get();
    auto* map = m != nullptr ? m->getMap (row) : nullptr;

    // The manager may have fewer maps than the list last counted, so a row without a map is left
    // unpainted.
    if (map == nullptr)
        return;

    const bool active = map == m->getActiveMap();
    paintListRow (map->getName(), row, g, width, height, selected,
                  active ? UiColours::buttonOn : juce::Colour(), active ? UiColours::black : juce::Colour(), 3);
}

void ControllerMapListComp::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (auto* m = manager.get())
        m->setActiveMap (m->getMap (row));
}

void ControllerMapListComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* m = manager.get())
        quickAssignButton.setToggleState (m->isLearnMode(), juce::dontSendNotification);

    // updateContent picks up a changed number of rows. A rename or a newly active map leaves that
    // number alone, so the rows are repainted as well.
    listBox.updateContent();
    listBox.repaint();
}

void ControllerMapListComp::deleteSelectedMap()
{
    auto* m = manager.get();

    // With no way to ask the user, nothing is deleted, rather than deleting without confirmation.
    if (m == nullptr || ProjectDialogs::askQuestion == nullptr)
        return;

    // Held by reference, not by row: while the question is open a cue may
    // change the list, and the row would then name another map.
    const juce::WeakReference<ControllerMap> selected (m->getMap (listBox.getSelectedRow()));

    if (selected == nullptr)
        return;

    if (! ProjectDialogs::askQuestion ("Remove Controller Map ?", "Do you want to delete the selected controller map?"))
        return;

    // Both references are tested again, since manager and map may have gone while the question was
    // open. The index is looked up afresh too: if the map was in row 2 and the one in row 0 was
    // removed meanwhile, it is now found at 1.
    if (auto* stillThere = manager.get(); stillThere != nullptr && selected != nullptr)
        stillThere->removeMap (stillThere->indexOfMap (selected.get()));
}

void ControllerMapListComp::buttonClicked (juce::Button* button)
{
    auto* m = manager.get();

    if (m == nullptr)
        return;

    if (button == &createbutton)
    {
        m->addNewMap();
    }
    else if (button == &renameButton)
    {
        // The selected row is -1 when nothing is selected, and it is passed on unchecked here and
        // for duplicating.
        m->renameMapWithDialog (listBox.getSelectedRow());
    }
    else if (button == &deleteButton)
    {
        deleteSelectedMap();
    }
    else if (button == &duplicateButton)
    {
        m->duplicateMap (listBox.getSelectedRow());
    }
    else if (button == &mapEditorButton)
    {
        // The true makes the command run asynchronously, after this click has been handled.
        if (commandManager != nullptr)
            commandManager->invokeDirectly (mapControllersCommand, true);

        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        {
            // dismiss only posts a message, so the box is hidden first to vanish at once. Outside
            // a call-out there is no such parent and the list stays open.
            box->setVisible (false);
            box->dismiss();
        }
    }
}

void ControllerMapListComp::resized()
{
    const auto w = getWidth(), h = getHeight();
    headLabel.setBounds (0, 0, 150, 24);
    // At the initial height of 340 the list covers 25 to 302 and the bar 305 to 337, so the 63 is
    // made up of the title, the bar and the gaps.
    listBox.setBounds (2, 25, w - 4, h - 63);
    buttonBar.setBounds (2, h - 35, w - 4, 32);
}

void ControllerMapListComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}
