/*
 * Keeps the strip's buttons in step with the manager and passes the user's choice to the editor. A
 * change message from the manager runs refresh(), which adds, drops and rebinds buttons and, when
 * the count has grown, makes the newest controller the edited one. A left click goes through
 * buttonClicked() to select(), while a right press opens a menu whose answer may come much later.
 * The manager and the controllers are held by weak references, which turn null when their object
 * is deleted.
 */
#include "ui/controllers/ControllersList.h"

#include "control/ControllerManager.h"
#include "control/KsController.h"
#include "resources/Icons.h"
#include "ui/controllers/ControllerEditor.h"
#include "ui/controllers/NewControllerMenu.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// The icon of a controller's kind; empty for a kind without one.
juce::String iconFor (KsController& controller)
{
    const auto type = controller.getControllerType();
    const auto protocol = controller.getProtocolName();

    // The type is tested before the protocol, so a "Companion" gets its own icon whatever protocol
    // it reports. A "MackieMCU" gets "MCU" only when its protocol is "MIDI".
    if (type == "Companion")
        return "Companion";

    if (protocol == "MIDI")
        return type == "MackieMCU" ? "MCU" : "Midi-Blue";

    if (protocol == "OSC")
        return "OSC";

    return {};
}
} // namespace

ControllersList::ControllerListButton::ControllerListButton (ControllersList& list, const juce::String& name)
    : IconButton (name, {}), owner (list)
{
    imageMargin = 7.0f;
    iconAboveText = true;
    setColour (IconButton::backgroundOnColourId, UiColours::toggleOn);
}

ControllersList::ControllerListButton::~ControllerListButton()
{
    if (auto* c = controller.get())
        c->removeChangeListener (this);
}

void ControllersList::ControllerListButton::setController (KsController* newController)
{
    // Each refresh rebinds every button, so an unchanged binding is common: only the text is
    // renewed, and the listener stays registered.
    if (newController == controller.get())
    {
        if (newController != nullptr)
            setButtonText (newController->getName());

        return;
    }

    if (auto* previous = controller.get())
        previous->removeChangeListener (this);

    controller = newController;

    if (newController == nullptr)
        return;

    setButtonText (newController->getName());
    newController->addChangeListener (this);

    const auto name = iconFor (*newController);

    // iconName holds the name of the images now set, so moving to a controller of the same kind
    // does not load the drawable again.
    if (name.isEmpty() || name == iconName)
        return;

    if (auto icon = Icons::create (name))
    {
        // Pressed or on, the grey parts turn black against the light background.
        auto dark = icon->createCopy();
        dark->replaceColour (juce::Colour (0xffdddddd), juce::Colours::black);
        setImages (icon.get(), dark.get(), dark.get());
        iconName = name;
    }
}

void ControllersList::ControllerListButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* c = controller.get())
        setButtonText (c->getName());
}

void ControllersList::ControllerListButton::mouseDown (const juce::MouseEvent& e)
{
    // A right press never reaches IconButton, so it causes no click; showMenuFor() does the
    // selecting itself if the menu is dismissed.
    if (e.mods.isRightButtonDown() && controller != nullptr)
        owner.showMenuFor (*this);
    else
        IconButton::mouseDown (e);
}

//==============================================================================
ControllersList::ControllersList (ControllerManager* controllerManager, DataModule* dataModule, ControllerEditor& controllerEditor)
    : manager (controllerManager), data (dataModule), editor (controllerEditor)
{
    showButtonMenu = [] (juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> chosen) {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (chosen));
    };

    onAdd = [this] (juce::Component& addButtonShown) {
        // The call-out takes ownership of the menu. With no parent given it sits on the desktop,
        // which is why the button's bounds are passed in screen coordinates.
        auto& box = juce::CallOutBox::launchAsynchronously (std::make_unique<NewControllerMenu> (manager.get(), data),
                                                             addButtonShown.getScreenBounds(), nullptr);
        box.toFront (true);
    };

    grid.setCellSize (40, 40);
    grid.setColumnsFirst();
    // False leaves ownership of the grid here, as it is a member and the viewport must not delete
    // it.
    viewport.setViewedComponent (&grid, false);
    viewport.setScrollBarsShown (false, true);
    addAndMakeVisible (viewport);

    if (auto* plus = Icons::get ("Plus"))
        addButton.setImages (plus, nullptr, nullptr);

    addButton.roundShape = true;
    addButton.imageMargin = 30.0f;
    addButton.setOpaque (false);
    addButton.addListener (this);
    grid.addAndMakeVisible (addButton);

    if (auto* m = manager.get())
        m->addChangeListener (this);

    // With no buttons yet, controllers that already exist count as new: with three of them, 0 < 3
    // and the editor opens on index 2.
    refresh();
}

ControllersList::~ControllersList()
{
    if (auto* m = manager.get())
        m->removeChangeListener (this);
}

void ControllersList::refresh()
{
    auto* m = manager.get();
    // Must be read before refreshButtons(), which brings the number of buttons to count and would
    // hide any growth.
    const auto before = buttons.size();
    const auto count = m != nullptr ? m->getNumControllers() : 0;

    refreshButtons();

    // New controllers become the edited one: the newest of them.
    if (before < count)
    {
        editor.setController (m->getController (count - 1));
        // The first pass set the toggles while the editor still had its former controller; this
        // one moves the toggle to the new controller.
        refreshButtons();
    }
}

void ControllersList::refreshButtons()
{
    auto* m = manager.get();
    const auto count = m != nullptr ? m->getNumControllers() : 0;

    while (buttons.size() < count)
    {
        auto* button = buttons.add (new ControllerListButton (*this, "Button" + juce::String (buttons.size())));
        grid.addAndMakeVisible (button);
        button->addListener (this);
    }

    while (buttons.size() > count)
    {
        // Taken out of the grid first, because removeLast() deletes the button.
        grid.removeChildComponent (buttons.getLast());
        buttons.removeLast();
    }

    for (int i = 0; i < count; ++i)
    {
        auto* controller = m->getController (i);
        // Binding goes by index: when the first of three controllers is removed, the first two
        // buttons take over the remaining two and the third is deleted.
        buttons[i]->setController (controller);
        buttons[i]->setToggleState (controller == editor.getController(), juce::dontSendNotification);
    }

    // The add button is always the last cell.
    grid.removeChildComponent (&addButton);
    grid.addAndMakeVisible (addButton);
    resized();
}

void ControllersList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void ControllersList::buttonClicked (juce::Button* button)
{
    if (button == &addButton)
    {
        if (onAdd)
            onAdd (addButton);

        return;
    }

    for (auto* b : buttons)
        if (b == button)
            select (*b);
}

void ControllersList::select (ControllerListButton& button)
{
    editor.setController (button.getController());

    // Without a notification the toggles change silently, and one button at most ends up on.
    for (auto* b : buttons)
        b->setToggleState (b == &button, juce::dontSendNotification);
}

void ControllersList::showMenuFor (ControllerListButton& button)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Remove controller");
    menu.addItem (2, "Controller settings");
    menu.addItem (3, "Save controller to file");

    // The menu is asynchronous, so by the time it answers the controller, the button or the whole
    // strip may be gone. The callback therefore holds weak handles and checks them before use.
    juce::WeakReference<KsController> controller = button.getController();
    juce::Component::SafePointer<ControllerListButton> target (&button);
    juce::Component::SafePointer<ControllersList> self (this);

    showButtonMenu (menu, button, [controller, target, self] (int chosen) {
        auto* c = controller.get();

        if (c == nullptr || self == nullptr)
            return;

        if (chosen == 1)
        {
            // Acts on the controller the menu was opened for, not on the one the button holds now,
            // since a refresh in between may have rebound it.
            if (auto* m = self->manager.get())
                m->removeController (c);
        }
        else if (chosen == 2)
        {
            // The panel needs the button as its anchor, and a null panel opens nothing. Otherwise
            // the call-out takes ownership of it.
            if (target != nullptr)
                if (std::unique_ptr<juce::Component> panel { c->createSettingsEditor() })
                    juce::CallOutBox::launchAsynchronously (std::move (panel), target->getScreenBounds(), nullptr)
                        .toFront (true);
        }
        else if (chosen == 3)
        {
            c->saveToFileWithDialog();
        }
        else if (target != nullptr && target->getController() == c)
        {
            // Dismissed: the press counts as an ordinary one.
            self->select (*target);
        }
    });
}

void ControllersList::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff212125));
}

void ControllersList::resized()
{
    viewport.setBounds (getLocalBounds());
    const auto height = juce::jmax (1, getHeight());
    // Cells fill the strip's height: at 60 they are 84 by 60, in one row. Three controllers and
    // the add button make (4 + 1 - 1) / 1 * 84 = 336 wide, and the viewport scrolls sideways when
    // that does not fit. The minimum height of 1 covers a strip that has no size yet.
    grid.setCellSize (juce::roundToInt (height * 1.4), height);
    const auto rows = juce::jmax (1, height / grid.getCellHeight());
    const auto cells = buttons.size() + 1;
    grid.setSize ((cells + rows - 1) / rows * grid.getCellWidth(), height);
    // setSize() lays out the children only when the size really changes, so the call is made
    // explicitly for buttons replaced at an unchanged size.
    grid.resized();
}
