/*
 * Lays out the MIDI devices page and ties its two tables to the models that read the handler's
 * device lists. The constructor connects each model and table in both directions, since the table
 * asks the model for its rows while the model needs the table for repaints and menu positions; the
 * destructor undoes both links. Button presses go straight to the handler, and the tables are then
 * told to count their rows again, as nothing here listens for list changes.
 */
#include "ui/options/MidiOptionsComponent.h"
#include "engine/midi/MidiHandler.h"
#include "project/ProjectDialogs.h"
#include "ui/options/OptionsImages.h"

namespace
{
void styleTitle (juce::Label& label)
{
    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
}
} // namespace

// The handler is dereferenced for both models, so it must not be null, and it has to outlive the
// page.
MidiOptionsComponent::MidiOptionsComponent (MidiHandler* handler)
    : midiHandler (handler), inputModel (*handler), outputModel (*handler)
{
    for (auto* title : { &midiInputPatchLabel, &midiOutputPatchLabel })
    {
        addAndMakeVisible (*title);
        title->setComponentID (title->getName());
        styleTitle (*title);
    }

    midiInputPatchLabel.setBounds (4, 3, 150, 24);
    midiOutputPatchLabel.setBounds (4, 271, 150, 24);

    // Each entry refers to the member button itself, so the loop below sets up the real buttons;
    // add selects the plus or the minus picture.
    const struct
    {
        juce::ImageButton& button;
        const char* tooltip;
        juce::Rectangle<int> bounds;
        bool add;
    } imageButtons[] = {
        { buttonAddInputDevice, "Add a new input device", { 9, 223, 21, 21 }, true },
        { buttonRemoveInputDevice, "Remove the selected input device", { 36, 223, 21, 21 }, false },
        { buttonAddOutputDevice, "Add a new output device", { 9, 463, 21, 21 }, true },
        { buttonRemoveOutputDevice, "Remove the selected output device", { 37, 463, 21, 21 }, false },
    };

    inputPatchList.setName ("inputPatchList");
    inputPatchList.setComponentID ("inputPatchList");
    outputPatchList.setName ("outputPatchList");
    outputPatchList.setComponentID ("outputPatchList");
    addAndMakeVisible (inputPatchList);
    addAndMakeVisible (outputPatchList);

    for (auto& b : imageButtons)
    {
        addAndMakeVisible (b.button);
        b.button.setComponentID (b.button.getName());
        b.button.setTooltip (b.tooltip);
        b.button.addListener (this);
        b.button.setBounds (b.bounds);
        OptionsImages::setDeviceButtonImages (b.button, b.add);
    }

    // These two buttons are named by their visible text, so their component ids are set by hand
    // and do not change with the caption.
    RestoreDefaultButton.setComponentID ("RestoreDefaultButton");
    RestoreDefaultButton.setTooltip ("Restores the patch to the default settings");
    SaveDefaultButton.setComponentID ("SaveDefaultButton");
    SaveDefaultButton.setTooltip ("Sets the current patch as the default");

    for (auto* button : { &RestoreDefaultButton, &SaveDefaultButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    RestoreDefaultButton.setBounds (4, 506, 109, 24);
    SaveDefaultButton.setBounds (120, 506, 109, 24);

    inputPatchList.setModel (&inputModel);
    outputPatchList.setModel (&outputModel);
    inputModel.setTable (&inputPatchList);
    outputModel.setTable (&outputPatchList);

    addColumns (inputPatchList, true);
    addColumns (outputPatchList, false);

    inputPatchList.updateContent();
    outputPatchList.updateContent();
    // Triggers resized(), which is where the tables get their bounds.
    setSize (555, 400);
}

MidiOptionsComponent::~MidiOptionsComponent()
{
    // The links are cut in both directions before any member is destroyed, so that neither side
    // can call the other during teardown.
    inputModel.setTable (nullptr);
    outputModel.setTable (nullptr);
    inputPatchList.setModel (nullptr);
    outputPatchList.setModel (nullptr);
}

void MidiOptionsComponent::addColumns (juce::TableListBox& table, bool withThru)
{
    using Header = juce::TableHeaderComponent;
    // Columns can be dragged into another order, so the models must tell cells apart by column id
    // and not by position.
    constexpr int flags = Header::visible | Header::resizable | Header::draggable;
    auto& header = table.getHeader();

    // An output's "Use" column starts narrow but, once dragged, keeps room
    // for its tick and a margin; an input's may stay narrow.
    header.addColumn ("Use", MidiDeviceTableModel::useColumn, 30, withThru ? 30 : 60, -1, flags);
    header.addColumn ("User Label", MidiDeviceTableModel::labelColumn, 155, 60, -1, flags);
    header.addColumn ("Hardware Device", MidiDeviceTableModel::hardwareColumn, 155, 60, -1, flags);

    if (withThru)
        header.addColumn ("MIDI Thru / Direct Out", MidiDeviceTableModel::thruColumn, 155, 60, -1, flags);

    // Turns off the header's right-click menu, through which columns could be hidden.
    header.setPopupMenuActive (false);
}

void MidiOptionsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff4a4a4a));
}

void MidiOptionsComponent::resized()
{
    // Only the widths follow the page. Tops and heights are fixed to fit the titles and buttons
    // placed in the constructor: this list ends at 29 + 187 = 216, 7 pixels above its buttons at
    // 223, and the output list at 296 + 160 = 456, 7 above those at 463.
    inputPatchList.setBounds (10, 29, getWidth() - 20, 187);
    outputPatchList.setBounds (9, 296, getWidth() - 20, 160);
}

void MidiOptionsComponent::buttonClicked (juce::Button* button)
{
    if (button == &buttonAddInputDevice)
    {
        // The new device starts without a port; the user picks one in its "Hardware Device" cell.
        midiHandler->createInputDevice (MidiDeviceProcessor::noPort, -1, "New Input Device", true);
        inputPatchList.updateContent();
    }
    else if (button == &buttonRemoveInputDevice)
    {
        // With no row selected, the index passed on is -1.
        midiHandler->removeInputDeviceAt (inputPatchList.getSelectedRow());
        inputPatchList.updateContent();
    }
    else if (button == &buttonAddOutputDevice)
    {
        midiHandler->createOutputDevice (MidiDeviceProcessor::noPort, -1, "New Output Device", true);
        outputPatchList.updateContent();
    }
    else if (button == &buttonRemoveOutputDevice)
    {
        midiHandler->removeOutputDeviceAt (outputPatchList.getSelectedRow());
        outputPatchList.updateContent();
    }
    else if (button == &RestoreDefaultButton)
    {
        if (ProjectDialogs::confirmWarning ("Load Default Midi Devices",
                                            "Loading the default midi devices will clear all midi routing in the current project\n"
                                            "Are you sure you want to reset the patch and load the default devices?"))
            midiHandler->loadDefaultSetup();

        // Runs after a refusal too, where it changes nothing. Updating the content picks up a new
        // number of rows, and repainting the page also redraws the tables inside it, for devices
        // that changed while the count stayed the same.
        inputPatchList.updateContent();
        outputPatchList.updateContent();
        repaint();
    }
    else if (button == &SaveDefaultButton)
    {
        midiHandler->saveDefaultSetup();
    }
}
