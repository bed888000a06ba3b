/*
 * Keeps the name field, the transformation editor and the borrowed input editor on the same
 * control, and marks the project as changed when the user renames or deletes it or edits its
 * transformation. setControl() moves the change listener to the new control, hands it to both
 * sub-editors and then refreshes the name and the layout. Change messages from the control come
 * back through changeListenerCallback(), which re-reads what is shown. The way to the project
 * leads through the control itself, so a change has to be marked while the control still exists.
 */
#include "ui/controllers/ControlEditor.h"

#include "control/ControllerManager.h"
#include "control/KsControl.h"
#include "control/KsController.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"
#include "resources/Icons.h"
#include "ui/controllers/inputs/ControllerInputEditor.h"
#include "ui/controllers/EditorLabels.h"

ControlEditor::ControlEditor (Owner& editorOwner)
    : deleteControlButton ("deleteControlButton", "Delete Control"), owner (editorOwner)
{
    headLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    headLabel.setJustificationType (juce::Justification::centredLeft);
    headLabel.setEditable (false, false, false);
    addAndMakeVisible (headLabel);

    styleEditorLabel (lblName, 15.0f);
    addAndMakeVisible (lblName);

    editName.setMultiLine (false);
    editName.setReturnKeyStartsNewLine (false);
    editName.setReadOnly (false);
    editName.setScrollbarsShown (true);
    editName.setCaretVisible (true);
    editName.setPopupMenuEnabled (true);
    editName.addListener (this);
    addAndMakeVisible (editName);

    if (auto* icon = Icons::get ("Trash"))
        deleteControlButton.setImages (icon, nullptr, nullptr);

    deleteControlButton.addListener (this);
    addAndMakeVisible (deleteControlButton);

    addAndMakeVisible (transformationEditor);
    transformationEditor.onEdit = [this] { markProjectChanged(); };

    setSize (600, 400);
    // There is no control yet, so this starts the pane empty and disabled.
    updateName();
}

ControlEditor::~ControlEditor()
{
    if (auto* c = control.get())
    {
        c->removeChangeListener (this);

        // The input editor belongs to the owner and may outlive this pane, so it has to let go of
        // the control. An owner that deletes it earlier must call setInputEditor (nullptr) first,
        // or this pointer dangles.
        if (inputEditor != nullptr)
            inputEditor->setControl (nullptr);
    }
}

void ControlEditor::setControl (KsControl* newControl)
{
    if (auto* previous = control.get())
        previous->removeChangeListener (this);

    control = newControl;

    if (newControl != nullptr)
    {
        newControl->addChangeListener (this);
        auto* controller = newControl->getController();
        // A control without a controller counts as not MIDI. With no control at all the mode stays
        // as it was.
        transformationEditor.setMidiMode (controller != nullptr && controller->getProtocolName() == "MIDI");
    }

    if (inputEditor != nullptr)
        inputEditor->setControl (newControl);

    transformationEditor.setControl (newControl);
    updateName();
    resized();
}

// Does not pass the current control on: the caller gives it to the new editor, as
// ControllerEditor::refresh() does.
void ControlEditor::setInputEditor (ControllerInputEditor* editor)
{
    inputEditor = editor;
    resized();
    updateName();
}

void ControlEditor::updateName()
{
    auto* c = control.get();
    // A notification would run textEditorTextChanged(), and merely showing a control would mark
    // the project as changed.
    editName.setText (c != nullptr ? c->getName() : juce::String(), juce::dontSendNotification);
    setEnabled (c != nullptr);
}

void ControlEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateName();

    // A learn or a load may have replaced the transformation options: the
    // editor reads them (and the switches the style offers) again.
    if (auto* c = control.get())
        transformationEditor.setControl (c);
}

void ControlEditor::textEditorTextChanged (juce::TextEditor& editor)
{
    auto* c = control.get();

    if (&editor != &editName || c == nullptr)
        return;

    c->setName (editName.getText());
    owner.repaintControlList();
    markProjectChanged();
}

void ControlEditor::buttonClicked (juce::Button* button)
{
    if (button != &deleteControlButton)
        return;

    auto* controller = owner.getEditedController();
    auto* c = control.get();

    // Without a confirm function installed nothing is deleted.
    if (controller == nullptr || c == nullptr || ProjectDialogs::confirm == nullptr)
        return;

    if (! ProjectDialogs::confirm ("Remove Control", "Do you want to remove the control " + c->getName() + "?"))
        return;

    // The box ran its own loop: the control may have gone meanwhile.
    if (control.get() != c)
        return;

    // Marked before the deletion: markProjectChanged() starts from the control, and once the weak
    // reference is empty it would do nothing.
    markProjectChanged();
    controller->deleteControl (c);
    setControl (nullptr);
}

void ControlEditor::resized()
{
    headLabel.setBounds (0, -1, 150, 24);
    lblName.setBounds (2, 25, 104, 28);
    editName.setBounds (103, 25, 150, 28);
    deleteControlButton.setBounds (260, 25, 28, 28);

    // The editors stack by their own current heights: the label ends at 53, so the next one starts
    // at 58. An input editor 100 high puts the transformation editor at 158; without one it moves
    // up to 58.
    auto y = lblName.getBottom() + 5;

    if (inputEditor != nullptr)
    {
        inputEditor->setBounds (0, y, getWidth(), inputEditor->getHeight());
        y = inputEditor->getBottom();
    }

    transformationEditor.setBounds (0, y, getWidth(), transformationEditor.getHeight());
}

// Any missing link on the way to the manager ends the call without effect.
void ControlEditor::markProjectChanged()
{
    if (auto* c = control.get())
        if (auto* controller = c->getController())
            if (auto* data = controller->getDataModule())
                if (auto* manager = data->getControllerManager())
                    manager->markProjectChanged();
}
