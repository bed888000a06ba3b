/*
 * Shows a controller's preset list under a title. The list box uses the controller's own list as
 * its model, so the closer watches the controller and detaches the model once it is gone.
 */
#include "ui/controllers/map/ControllerMapPresetListBox.h"

#include "control/KsController.h"
#include "control/maps/ControllerMapPreset.h"
#include "ui/controllers/EditorLabels.h"

// The closer is the last member, so it is destroyed first, while the controller reference and list
// box its functions use still exist.
ControllerMapPresetListBox::ControllerMapPresetListBox (KsController& owner, const juce::String& id)
    : controller (&owner),
      controllableId (id),
      closer (
          *this, [this] { return controller.get() == nullptr; }, [this] { listBox.setModel (nullptr); })
{
    styleEditorLabel (headLabel, 17.0f);
    headLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (headLabel);

    listBox.setModel (owner.getMapPresetList());
    addAndMakeVisible (listBox);
    addAndMakeVisible (buttonBar);
    setSize (300, 350);
    listBox.updateContent();
}

ControllerMapPresetListBox::~ControllerMapPresetListBox()
{
    listBox.setModel (nullptr);
}

void ControllerMapPresetListBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff454545));
}

void ControllerMapPresetListBox::resized()
{
    const auto w = getWidth(), h = getHeight();
    headLabel.setBounds (0, 3, 150, 24);
    listBox.setBounds (2, 28, w - 4, h - 63);
    buttonBar.setBounds (2, h - 32, w - 4, 32);
}
