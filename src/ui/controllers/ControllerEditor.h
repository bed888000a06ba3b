#pragma once

#include "control/ControlListener.h"
#include "ui/controllers/ControlEditor.h"
#include "ui/controllers/map/ControlMapEditor.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ControllerEditor;
class ControllerInputEditor;
class ControllerManager;
class DataModule;
class KsControl;
class KsController;

// One row of the controller editor's control list: the control's icon, a bar
// with the last value it received, its Learn button in hardware-edit mode and
// a "Mapped" badge in map mode while the active map assigns it. The name is
// drawn by the list beneath. Clicks on the row itself pass to the list row.
//
// A row only watches its control (as a monitor): it drives nothing, so it
// never makes the control count as assigned, and coming and going it sends
// nothing. Message thread only.
class ControlListItem : public juce::Component,
                        public juce::ChangeListener,
                        public juce::Button::Listener,
                        public ControlListener
{
public:
    explicit ControlListItem (ControllerEditor& owner);
    ~ControlListItem() override;

    // Null allowed. Pointing the row at the control it already shows
    // changes nothing but the Learn button's visibility.
    void setControl (KsControl* control);
    KsControl* getControl() const noexcept { return control.get(); }

    float getDisplayValue() const noexcept { return displayValue; }
    int getNumAssignments() const noexcept { return numAssignments; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void controlValueChanged (float value, KsControl* control) override;
    juce::String getAssignedName() override { return {}; }
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextButton learnButton { "Learn" };

private:
    void follow (KsControl* control, bool on);

    ControllerEditor& owner;
    juce::WeakReference<KsControl> control;
    std::unique_ptr<juce::Drawable> icon;
    float displayValue = 0.0f;
    int numAssignments = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlListItem)
};

// The main area of the controllers window: edits one controller at a time.
// In hardware-edit mode the user adds controls and edits the selected one in
// the control editor; in map mode the selected control is assigned in the
// control map editor, and the active map can be switched. The list of the
// controller's controls and the settings button are there in both modes.
//
// The input editor is made anew only when the controller changes; otherwise
// it is pointed at the selected control, so that a field being typed into
// keeps its caret through the refreshes other edits cause.
//
// Message thread only.
class ControllerEditor : public juce::Component,
                         public juce::ListBoxModel,
                         public juce::Button::Listener,
                         public juce::ChangeListener,
                         public ControlEditor::Owner
{
public:
    ControllerEditor (ControllerManager* manager, DataModule* data);
    ~ControllerEditor() override;

    // Null allowed. A controller with controls selects and edits its first.
    void setController (KsController* controller);
    KsController* getController() const noexcept { return controller.get(); }

    void setMapMode (bool mapMode);
    bool isMapMode() const noexcept { return mapMode; }

    void refresh();

    ControllerInputEditor* getInputEditor() const noexcept { return inputEditor.get(); }
    ControllerManager* getManager() const noexcept { return manager.get(); }

    // ControlEditor::Owner
    KsController* getEditedController() override { return controller.get(); }
    void repaintControlList() override { controlList.repaint(); }

    // The list of controls.
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Takes the "Clear Mapping" answer of the row's menu: the menu shown in
    // map mode on a right click, asynchronous in the program. A test sets it
    // to answer at once (0 dismissed, 1 "Clear Mapping").
    std::function<void (juce::PopupMenu&, std::function<void (int)>)> showRowMenu;

    IconButton settingsButton { "settingsButton", "Edit Controller Settings" };
    IconButton modeButton { "modeButton", "Toggle map and create mode" };
    IconButton NewButtonButton { "NewButtonButton", "Add new button" };
    IconButton NewKnobButton { "NewKnobButton", "Add new knob" };
    IconButton NewFaderButton { "NewFaderButton", "Add new fader" };
    IconButton ControllerMapsButton { "ControllerMapsButton", "Change Controller Map" };
    juce::ListBox controlList { "ControllerList", nullptr };
    ControlEditor controlEditor { *this };
    ControlMapEditor controlMapEditor;

private:
    void pointEditorsAt (KsControl* control);
    void showActiveMapName();
    void dropInputEditor();
    void markProjectChanged();

    juce::WeakReference<ControllerManager> manager;
    DataModule* data;
    juce::WeakReference<KsController> controller;
    bool mapMode = false;
    std::unique_ptr<ControllerInputEditor> inputEditor;
    // The controller that made the input editor.
    juce::WeakReference<KsController> inputEditorSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerEditor)
};
