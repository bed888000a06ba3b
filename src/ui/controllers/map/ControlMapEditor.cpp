/*
 * Binds a title and a mapping tree to one control at a time. setControl moves the change listener
 * from the old control to the new one and fills both widgets; after that, a change message from
 * the control sets the title again and refreshes the tree. The control is held weakly, so one that
 * has been deleted reads as null and is skipped.
 */
#include "ui/controllers/map/ControlMapEditor.h"

#include "control/KsControl.h"
#include "ui/controllers/EditorLabels.h"

ControlMapEditor::ControlMapEditor (ControllerManager* manager) : mapTree (manager)
{
    styleEditorLabel (controlLabel, 20.0f);
    addAndMakeVisible (controlLabel);

    // Out of reach until a control is chosen to map.
    addChildComponent (mapTree);
    mapTree.setEnabled (false);
    setSize (600, 400);
}

ControlMapEditor::~ControlMapEditor()
{
    if (auto* c = control.get())
        c->removeChangeListener (this);
}

void ControlMapEditor::setControl (KsControl* newControl)
{
    // Without this, the previous control's messages would keep refreshing a tree that now shows
    // another control.
    if (auto* old = control.get())
        old->removeChangeListener (this);

    control = newControl;
    auto* c = control.get();

    if (c != nullptr)
    {
        c->addChangeListener (this);
        controlLabel.setText ("Mapping For " + c->getName(), juce::dontSendNotification);
    }
    else
    {
        controlLabel.setText ("No Control Selected", juce::dontSendNotification);
    }

    mapTree.setVisible (c != nullptr);
    mapTree.setCurrentControl (c);
    mapTree.setEnabled (c != nullptr);
}

void ControlMapEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* c = control.get())
    {
        controlLabel.setText ("Mapping For " + c->getName(), juce::dontSendNotification);
        mapTree.refresh();
    }
}

void ControlMapEditor::resized()
{
    controlLabel.setBounds (2, 0, getWidth() - 2, 32);
    mapTree.setBounds (2, 32, getWidth() - 4, getHeight() - 34);
}
