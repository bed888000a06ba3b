#pragma once

#include "ui/controllers/map/ControlTransformationEditor.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerInputEditor;
class KsControl;
class KsController;

// The pane that edits the selected control of a controller: its name, its
// removal, its input (through the controller's input editor, which the owner
// creates and hands over) and its own value transformation. The control is
// held weakly: one deleted by another path leaves an empty, disabled editor
// at its next update, and no handler reaches it.
//
// Message thread only.
class ControlEditor : public juce::Component,
                      public juce::ChangeListener,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener
{
public:
    // What the pane needs of the editor that holds it.
    struct Owner
    {
        virtual ~Owner() = default;

        // The controller being edited, null when there is none.
        virtual KsController* getEditedController() = 0;

        // The list rows draw the control names: a rename shows there at once.
        virtual void repaintControlList() = 0;
    };

    explicit ControlEditor (Owner& owner);
    ~ControlEditor() override;

    // Null allowed: the pane empties and disables itself.
    void setControl (KsControl* control);
    KsControl* getControl() const noexcept { return control.get(); }

    // Not owned; the owner adds it as a child before the call and removes it
    // from the children before deleting it. Null allowed.
    void setInputEditor (ControllerInputEditor* editor);

    // Re-reads the name without a change notification; enabled exactly while
    // there is a control.
    void updateName();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;

    juce::Label headLabel { "headLabel", "Control Settings:" };
    juce::Label lblName { "lblName", "Control Name:" };
    juce::TextEditor editName { "editName" };
    IconButton deleteControlButton;
    ControlTransformationEditor transformationEditor;

private:
    void markProjectChanged();

    Owner& owner;
    juce::WeakReference<KsControl> control;
    ControllerInputEditor* inputEditor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlEditor)
};
