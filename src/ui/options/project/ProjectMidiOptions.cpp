/*
 * Edits the MIDI clock settings of the running engine: source device, start offset and averaging.
 * The constructor fills the device list, then shows the graph's current values without
 * notification. Each later change goes to the engine first, and then the project, if there is one,
 * is marked as changed. The device is set through the audio core, the other two values through the
 * graph, and a change is ignored when its target is not there.
 */
#include "ui/options/project/ProjectMidiOptions.h"

#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "ui/options/program/SettingToggles.h"

using namespace optionControls;

namespace
{
// Walks from data module to core to graph and gives null as soon as one link is absent. The
// callers ask again for every change instead of keeping the pointer, so they work with the graph
// that is current at that moment.
GraphProcessor* graphOf (DataModule* data)
{
    auto* core = data != nullptr ? data->getAudioCore() : nullptr;
    return core != nullptr ? core->getGraphProcessor() : nullptr;
}
} // namespace

ProjectMidiOptions::ProjectMidiOptions (KsProject* p, DataModule* data) : project (p), dataModule (data)
{
    setUpLabel (*this, midiClockLabel, "midiClockLabel", "MIDI Clock:", 15.0f, true);
    // Has to follow setUpLabel(), which gives every label a plain font and would undo the bold.
    midiClockLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    midiClockLabel.setBounds (0, 8, 150, 24);

    comboClockDevice.setComponentID ("comboClockDevice");
    comboClockDevice.setTooltip ("Select the Midi input to be used for Midi Clock Sync");
    comboClockDevice.setEditableText (false);
    comboClockDevice.setJustificationType (juce::Justification::centredLeft);
    comboClockDevice.setTextWhenNothingSelected ("No Device Selected");
    comboClockDevice.setTextWhenNoChoicesAvailable ("(no choices)");
    comboClockDevice.addListener (this);
    addAndMakeVisible (comboClockDevice);

    setUpLabel (*this, sourceLabel, "new label", "Clock Source:", 15.0f, true);
    sourceLabel.setBounds (3, 30, 150, 24);

    sliderOffset.setComponentID ("sliderOffset");
    sliderOffset.setTooltip ("When Kestrum gets a \"Start Playback\" message the playback will be offset by the number of samples specified here");
    // The range runs equally far to both sides of 0, so the offset can be negative as well.
    sliderOffset.setRange (-maxOffset, maxOffset, 1.0);
    sliderOffset.setSliderStyle (juce::Slider::IncDecButtons);
    sliderOffset.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 70, 20);
    sliderOffset.addListener (this);
    sliderOffset.setBounds (8, 106, 136, 24);
    addAndMakeVisible (sliderOffset);

    setUpLabel (*this, offsetLabel, "offsetLabel", "Offset In Samples:", 15.0f, true);
    offsetLabel.setBounds (3, 83, 150, 24);
    setUpLabel (*this, offsetNote, "offsetLabel", "The offset is applied when you restart playback", 15.0f, true);

    setUpToggle (*this, *this, averageButton, "averageButton", "Apply Average", "Will smooth the tempo value to reduce jitter in the clock signal");
    averageButton.setBounds (152, 104, 120, 24);

    // Must come before the selection below: a combo box can select an id only once an item with
    // that id has been added.
    fillDeviceCombo();

    // Without a graph the offset stays at 0 and the average off.
    if (auto* graph = graphOf (dataModule))
    {
        // The page already listens to these controls, so a notification would send the values back
        // to the engine and mark the project as changed merely because the page was opened.
        comboClockDevice.setSelectedId (graph->getMidiClockDeviceId(), juce::dontSendNotification);
        sliderOffset.setValue (graph->getMidiClockOffset(), juce::dontSendNotification);
        averageButton.setToggleState (graph->isMidiClockAverage(), juce::dontSendNotification);
    }

    setSize (600, 400);
}

ProjectMidiOptions::~ProjectMidiOptions() = default;

// "No Device Selected" and every enabled input that has a label and an id.
void ProjectMidiOptions::fillDeviceCombo()
{
    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;
    auto* handler = core != nullptr ? core->getMidiHandler() : nullptr;

    if (auto* inputs = handler != nullptr ? handler->getInputDeviceList() : nullptr)
        inputs->fillComboBox (comboClockDevice, false);
    else
        comboClockDevice.addItem ("No Device Selected", noDeviceId);
}

void ProjectMidiOptions::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff9c9c9c));
    // The frame runs from y 28 to 160 and so encloses everything below the heading, down to the
    // note that ends at 154. At a width of 600 it is 592 wide, with 4 pixels free on each side.
    g.drawRect (4, 28, getWidth() - 8, 132, 1);
}

void ProjectMidiOptions::resized()
{
    comboClockDevice.setBounds (8, 54, getWidth() - 16, 24);
    offsetNote.setBounds (3, 130, getWidth() - 6, 24);
}

void ProjectMidiOptions::comboBoxChanged (juce::ComboBox* combo)
{
    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;

    // An id of 0 is the combo box's own sign for no selection, so there is no device to pass on.
    // The "No Device Selected" entry is an item with its own id and does reach the core.
    if (combo != &comboClockDevice || core == nullptr || comboClockDevice.getSelectedId() == 0)
        return;

    core->setMidiClockInputDevice (comboClockDevice.getSelectedId());

    if (project != nullptr)
        project->setChanged();
}

void ProjectMidiOptions::sliderValueChanged (juce::Slider* slider)
{
    auto* graph = graphOf (dataModule);

    if (slider != &sliderOffset || graph == nullptr)
        return;

    // The slider works in doubles, while the graph is given a whole number of samples.
    graph->setMidiClockOffset (juce::roundToInt (sliderOffset.getValue()));

    // The graph can exist while this page was given no project; the engine then still takes the
    // change.
    if (project != nullptr)
        project->setChanged();
}

void ProjectMidiOptions::buttonClicked (juce::Button* button)
{
    auto* graph = graphOf (dataModule);

    if (button != &averageButton || graph == nullptr)
        return;

    // Switched on, the average starts afresh from the next clock reading.
    graph->setMidiClockAverage (averageButton.getToggleState());

    if (project != nullptr)
        project->setChanged();
}
