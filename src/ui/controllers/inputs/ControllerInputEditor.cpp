/*
 * Ties an editor to one control at a time by moving its change listener registration along with
 * the weak reference. Both setControl and later change messages end in the subclass's refresh,
 * which reads the control through getControl.
 */
#include "ui/controllers/inputs/ControllerInputEditor.h"

#include "control/ControllerManager.h"
#include "control/KsControl.h"
#include "control/KsController.h"
#include "project/DataModule.h"

ControllerInputEditor::~ControllerInputEditor()
{
    if (auto* c = control.get())
        c->removeChangeListener (this);
}

void ControllerInputEditor::setControl (KsControl* newControl)
{
    if (auto* c = control.get())
        c->removeChangeListener (this);

    // Stored before refresh runs, because refresh asks getControl for the control to show.
    control = newControl;

    if (newControl != nullptr)
        newControl->addChangeListener (this);

    refresh();
}

void ControllerInputEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colour (0xffadd8e6));
    g.setFont (14.0f);
    g.drawText ("ControllerInputEditor", getLocalBounds(), juce::Justification::centred, true);
}

void ControllerInputEditor::markProjectChanged()
{
    // A null at any link, such as a control outside a controller, ends the walk and marks nothing.
    if (auto* c = control.get())
        if (auto* owner = c->getController())
            if (auto* data = owner->getDataModule())
                if (auto* manager = data->getControllerManager())
                    manager->markProjectChanged();
}
