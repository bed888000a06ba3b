#pragma once

#include "ui/toolkit/GridLayout.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ControllerEditor;
class ControllerManager;
class DataModule;
class KsController;

// The strip at the top of the controllers window: one button per controller
// of the manager, in the manager's order, then the round add button. The
// toggled button is the controller being edited. Buttons are bound by
// position: removing a controller deletes the last button and rebinds the
// others. Message thread only.
class ControllersList : public juce::Component,
                        public juce::ChangeListener,
                        public juce::Button::Listener
{
public:
    class ControllerListButton : public IconButton,
                                 public juce::ChangeListener
    {
    public:
        ControllerListButton (ControllersList& owner, const juce::String& name);
        ~ControllerListButton() override;

        void setController (KsController* controller);
        KsController* getController() const noexcept { return controller.get(); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        ControllersList& owner;
        juce::WeakReference<KsController> controller;
        juce::String iconName;
    };

    ControllersList (ControllerManager* manager, DataModule* data, ControllerEditor& editor);
    ~ControllersList() override;

    void refresh();

    int getNumButtons() const noexcept { return buttons.size(); }
    ControllerListButton* getButton (int index) const noexcept { return buttons[index]; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows a controller button's menu ("Remove controller", "Controller
    // settings", "Save controller to file") and hands over the chosen id, 0
    // when dismissed. Asynchronous in the program; a test answers at once.
    std::function<void (juce::PopupMenu&, juce::Component& target, std::function<void (int)>)> showButtonMenu;

    // Runs when the add button is clicked: the add menu in a call-out.
    std::function<void (juce::Component& addButton)> onAdd;

    juce::Viewport viewport;
    GridLayout grid;
    IconButton addButton { "add", "Click to add a new controller" };

private:
    void refreshButtons();
    void select (ControllerListButton& button);
    void showMenuFor (ControllerListButton& button);

    juce::WeakReference<ControllerManager> manager;
    DataModule* data;
    ControllerEditor& editor;
    juce::OwnedArray<ControllerListButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllersList)
};
