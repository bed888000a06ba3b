/*
 * Offers the kinds of new controller as a row of buttons and turns a click into one call on the
 * manager. The constructor sets up the buttons from a table; buttonClicked() picks the manager
 * method, closes the call-out and posts the call to the message loop.
 */
#include "ui/controllers/NewControllerMenu.h"

#include "control/ControllerManager.h"
#include "resources/Icons.h"
#include "ui/controllers/EditorLabels.h"

NewControllerMenu::NewControllerMenu (ControllerManager* controllerManager, DataModule*) : manager (controllerManager)
{
    styleEditorLabel (label, 15.0f);
    addAndMakeVisible (label);

    const struct
    {
        IconButton& button;
        const char* text;
        const char* icon;
    } buttons[] = {
        { newMidiController, "MIDI", "Midi-Blue" }, { newOSCcontroller, "OSC", "OSC" },
        { newCompanion, "Companion", "Companion" }, { newMCU, "MCU", "MCU" },
        { loadControllerButton, "Load From File", nullptr },
    };

    for (auto& b : buttons)
    {
        b.button.setButtonText (b.text);

        // "Load From File" has no icon name and shows its text alone; an icon that cannot be found
        // is skipped too.
        if (b.icon != nullptr)
            if (auto* icon = Icons::get (b.icon))
                b.button.setImages (icon, nullptr, nullptr);

        b.button.imageMargin = 7.0f;
        b.button.iconAboveText = true;
        b.button.addListener (this);
        addAndMakeVisible (b.button);
    }

    // The size has to be set here, since the call-out fits itself around its content; it also
    // triggers the first resized().
    setSize (490, 90);
}

void NewControllerMenu::buttonClicked (juce::Button* button)
{
    using Action = KsController* (ControllerManager::*)();
    // The four creating methods share one signature, so a member pointer can carry the choice past
    // the end of this menu. Loading is flagged separately.
    Action action = nullptr;

    if (button == &newMidiController)
        action = &ControllerManager::addMidiControllerWithDialog;
    else if (button == &newOSCcontroller)
        action = &ControllerManager::addOscControllerWithDialog;
    else if (button == &newCompanion)
        action = &ControllerManager::addCompanionController;
    else if (button == &newMCU)
        action = &ControllerManager::addMackieMcu;

    const bool load = button == &loadControllerButton;

    // An unknown button returns before the dismissal, so the menu stays open.
    if (action == nullptr && ! load)
        return;

    juce::WeakReference<ControllerManager> m = manager;

    // Dismissing deletes this menu: nothing of it is used after this line.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();

    // The lambda captures copies and not this, and it checks the manager again because that may be
    // deleted before the message is handled.
    juce::MessageManager::callAsync ([m, action, load] {
        if (auto* target = m.get())
        {
            if (load)
                target->loadControllerFromFile();
            else
                (target->*action)();
        }
    });
}

void NewControllerMenu::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff686868));
}

void NewControllerMenu::resized()
{
    label.setBounds (1, -1, 150, 24);
    // Buttons are 80 wide at steps of 85, the fourth ending at 340; the load button stands apart
    // at the right edge, from 405 at the width of 490.
    newMidiController.setBounds (5, 22, 80, 58);
    newOSCcontroller.setBounds (90, 23, 80, 58);
    newCompanion.setBounds (175, 23, 80, 58);
    newMCU.setBounds (260, 23, 80, 58);
    loadControllerButton.setBounds (getWidth() - 85, 22, 80, 58);
}
