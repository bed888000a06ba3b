/*
 * Edits the MIDI setup that a cue stores for one target processor: a patch of connections, a set
 * of MIDI properties and the flags for what is recalled. A capture copies the processor's present
 * setup into the cue, and later edits work on that copy. Clicking a connection or channel label
 * builds a menu from the stored state, and the choice goes to a handler that changes the cue and
 * ends in a refresh. The cue is looked up anew in each step, because it may be gone by then, and
 * refresh rebuilds the controls from it.
 */
#include "ui/cues/pages/processors/MidiRouteEditor.h"

#include "cues/midi/MidiRouteCue.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "engine/mididevices/MidiOutputDeviceList.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageWidgets.h"
#include "ui/panels/edPluginMidiRouting.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// Given as the channel at both ends of a connection, so the stored patch is read and changed here
// for MIDI only.
constexpr int midiIndex = AudioEngine::midiChannelIndex;
const juce::String noCueText { "--" };

// Without Shift or Ctrl a choice is meant to stand alone; with either one held it is combined with
// what is already selected.
bool isExclusive (juce::ModifierKeys mods)
{
    return ! (mods.isShiftDown() || mods.isCtrlDown());
}

// Stores source → destination, or takes it away when it is stored.
void toggleConnection (PatchContainer& patch, std::uint32_t source, std::uint32_t destination)
{
    if (patch.isConnected (source, midiIndex, destination, midiIndex))
        patch.removeMidiConnection (source, destination);
    else
        patch.addConnection (source, midiIndex, destination, midiIndex);
}

// Asks for the count again on each pass instead of walking a list that shrinks under it. The loop
// ends only because each call takes a connection away.
void removeAllInto (PatchContainer& patch, std::uint32_t node)
{
    while (patch.getNumSourcesOf (node, midiIndex) > 0)
        patch.removeConnectionTo (node, midiIndex, false);
}

// The counterpart for the other side: it removes connections for as long as the patch still knows
// the node as a source.
void removeAllFrom (PatchContainer& patch, std::uint32_t node)
{
    while (patch.findSource (node, midiIndex) != nullptr)
        patch.removeSource (node, midiIndex, false);
}
} // namespace

MidiRouteEditor::MidiRouteEditor (Cue* editedCue, DataModule* data)
    : PluginCueEditorContentBase (editedCue, data)
{
    cuepages::setUpLabel (processorLabel, "new label", "Processor:");
    cuepages::setUpProcessorCombo (comboPlugin, this);
    comboPlugin.setTooltip ("Plugin to change MIDI routing on");
    inputsBand.setTitle ("Inputs", UiColours::input);
    outputsBand.setTitle ("Outputs", UiColours::output);

    cuepages::setUpLabel (midiInputLabel, "midiInputLabel", "Not Connected");
    cuepages::setUpLabel (ChLabelLabel, "ChLabelLabel", "Ch:");
    ChLabelLabel.setColour (juce::Label::textColourId, juce::Colour (0xffa9a9a9));
    cuepages::setUpLabel (ChLabel, "ChLabel", "All");
    ChLabel.setTooltip ("Click to select incoming midi channel");
    cuepages::setUpLabel (midiOutputLabel, "midiOutputLabel", "Not Connected");
    cuepages::setUpLabel (recallLabel, "new label", "Cue Should Recall:");

    midiMuteButton.setName ("midiMuteButton");
    midiMuteButton.setButtonText ("Mute");
    midiMuteButton.setTooltip ("Mute MIDI input (See manual for details)");
    midiMuteButton.setColour (juce::TextButton::buttonOnColourId, UiColours::attention);
    midiMuteButton.addListener (this);

    cuepages::setUpToggle (midiThruCheck, "midiThruCheck", "Midi thru", this);
    cuepages::setUpToggle (recallPatchBtn, "recallPatchBtn", "Routing", this);
    cuepages::setUpToggle (recallMuteBtn, "recallMuteBtn", "Mute", this);
    cuepages::setUpToggle (recallModBtn, "recallModBtn", "Modifiers", this);
    cuepages::setUpToggle (recallFilterBtn, "recallFilterBtn", "Filter", this);
    cuepages::setUpToggle (recallZonesBtn, "recallZonesBtn", "Key-Zones", this);

    btnGetSettings.setName ("btnGetSettings");
    btnGetSettings.setButtonText ("Get Current Settings");
    btnGetSettings.setTooltip ("Get the current settings from the plugin");
    btnGetSettings.addListener (this);

    // The order matters where bounds overlap, as later children lie in front. At width 600
    // midiInputLabel is 360 wide and runs beneath ChLabel and btnGetSettings, which must come
    // after it to stay visible and clickable.
    for (auto* child : std::initializer_list<juce::Component*> {
             &processorLabel, &comboPlugin, &inputsBand, &midiInputLabel, &ChLabelLabel, &ChLabel, &midiMuteButton,
             &outputsBand, &midiOutputLabel, &midiThruCheck, &recallLabel, &recallPatchBtn, &recallMuteBtn,
             &recallModBtn, &recallFilterBtn, &recallZonesBtn, &btnGetSettings, &modifiersTab })
        addAndMakeVisible (child);

    // The page listens to the labels' mouse events itself, and mouseDown tells them apart by the
    // event's component.
    for (auto* label : { &midiInputLabel, &midiOutputLabel, &ChLabel })
        label->addMouseListener (this, false);

    processorLabel.setBounds (0, 2, 150, 15);
    comboPlugin.setBounds (3, 19, 228, 24);
    inputsBand.setBounds (1, 49, 234, 16);
    ChLabelLabel.setBounds (139, 63, 33, 24);
    ChLabel.setBounds (163, 63, 48, 24);
    midiMuteButton.setBounds (4, 88, 64, 18);
    outputsBand.setBounds (1, 111, 233, 16);
    midiThruCheck.setBounds (151, 128, 81, 24);
    recallLabel.setBounds (237, 2, 150, 15);
    recallPatchBtn.setBounds (237, 19, 72, 24);
    recallMuteBtn.setBounds (305, 19, 72, 24);
    recallModBtn.setBounds (359, 19, 88, 24);
    recallFilterBtn.setBounds (441, 19, 64, 24);
    recallZonesBtn.setBounds (494, 19, 96, 24);
    btnGetSettings.setBounds (240, 48, 152, 24);

    // The first size triggers resized, which places the three children whose width follows the
    // page. The refresh comes last because it fills controls that must be set up by then.
    setSize (600, 400);
    refresh();
}

MidiRouteEditor::~MidiRouteEditor()
{
    // The properties belong to the cue and can outlive this page, so they must not keep a pointer
    // to it. Without a cue there is nothing left to unregister from.
    if (auto* route = routeCue())
        route->getMidiProperties().removeChangeListener (this);

    for (auto* label : { &midiInputLabel, &midiOutputLabel, &ChLabel })
        label->removeMouseListener (this);
}

MidiRouteCue* MidiRouteEditor::routeCue() const
{
    return getCueAs<MidiRouteCue>();
}

AudioEngine::Router* MidiRouteEditor::getRouter() const
{
    return dataModule != nullptr ? dataModule->getAudioCore()->getRouter() : nullptr;
}

std::uint32_t MidiRouteEditor::targetId() const
{
    auto* route = routeCue();
    // 0 stands for "no target" and keeps mouseDown from opening a menu.
    return route != nullptr ? (std::uint32_t) route->getPluginId() : 0;
}

//==============================================================================
void MidiRouteEditor::refresh()
{
    auto* route = routeCue();
    // Done before the cue is checked, so the combo box is brought up to date even when there is no
    // cue.
    fillProcessorCombo (comboPlugin, route, true);

    if (route == nullptr)
    {
        // Lets the tab drop its pointer to properties that went with the cue; the labels then fall
        // back to "--".
        modifiersTab.setMidiProperties (nullptr);
        updateConnectionLabels();
        return;
    }

    auto& properties = route->getMidiProperties();
    modifiersTab.setMidiProperties (&properties);
    // Runs on every refresh, yet a JUCE broadcaster holds the same listener only once, so messages
    // do not multiply and the single removal in the destructor is enough.
    properties.addChangeListener (this);

    auto* processor = getSelectedProcessor (comboPlugin);
    midiInputLabel.setEnabled (processor != nullptr);
    midiOutputLabel.setEnabled (processor != nullptr);

    // The states are set silently: a notification would come back through buttonClicked as if the
    // user had made the edit.
    midiThruCheck.setToggleState (properties.isMidiThru(), juce::dontSendNotification);
    midiMuteButton.setToggleState (properties.isMidiMuted(), juce::dontSendNotification);
    recallPatchBtn.setToggleState (route->getRecallPatch(), juce::dontSendNotification);
    recallMuteBtn.setToggleState (route->getRecallMute(), juce::dontSendNotification);
    recallModBtn.setToggleState (route->getRecallModifiers(), juce::dontSendNotification);
    recallFilterBtn.setToggleState (route->getRecallFilters(), juce::dontSendNotification);
    recallZonesBtn.setToggleState (route->getRecallZones(), juce::dontSendNotification);

    updateConnectionLabels();

    // Comes after updateConnectionLabels because it works on the same two labels, whose text would
    // otherwise be set over its result.
    if (processor != nullptr)
        showMissingMidiPins (*processor, midiInputLabel, midiOutputLabel);
}

void MidiRouteEditor::updateConnectionLabels()
{
    auto* route = routeCue();
    auto* router = getRouter();

    if (route == nullptr || router == nullptr)
    {
        for (auto* label : { &midiInputLabel, &midiOutputLabel, &ChLabel })
            label->setText (noCueText, juce::dontSendNotification);

        return;
    }

    const auto id = targetId();
    // The cue's own patch is handed to the router, so the text describes the stored connections
    // and not the live ones. The flag picks the side: true for inputs, false for outputs.
    midiInputLabel.setText (router->getMidiConnectionText (id, true, &route->getMidiPatch()), juce::dontSendNotification);
    midiOutputLabel.setText (router->getMidiConnectionText (id, false, &route->getMidiPatch()), juce::dontSendNotification);
    ChLabel.setText (route->getMidiProperties().getMidiChannelsText(), juce::dontSendNotification);
}

void MidiRouteEditor::captureFromProcessor()
{
    auto* route = routeCue();
    auto* processor = getSelectedProcessor (comboPlugin);

    // With no processor selected the stored setup stays as it was.
    if (route == nullptr || processor == nullptr)
        return;

    // Emptied first so that connections from an earlier capture do not remain beside the new ones.
    // Without a router the patch stays empty.
    route->getMidiPatch().clear();
    route->getMidiProperties().copyAllFrom (processor->getMidiProperties(), true);

    if (auto* router = getRouter())
        router->copyMidiConnectionsToPatch (processor, route->getMidiPatch());

    refresh();
}

void MidiRouteEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* route = routeCue(); route != nullptr && source == &route->getMidiProperties())
        markProjectChanged();

    refresh();
}

void MidiRouteEditor::comboBoxChanged (juce::ComboBox* combo)
{
    auto* route = routeCue();

    if (combo != &comboPlugin || route == nullptr)
        return;

    // captureFromProcessor clears the patch too, but returns early when no processor is selected;
    // clearing here drops the old target's connections in that case as well. The target is set
    // before the capture because the refresh at its end looks up the labels by the target's id.
    route->getMidiPatch().clear();
    route->setTargetProcessor (getSelectedProcessor (comboPlugin));
    captureFromProcessor();
    markProjectChanged();
}

void MidiRouteEditor::buttonClicked (juce::Button* button)
{
    auto* route = routeCue();

    if (route == nullptr)
        return;

    auto& properties = route->getMidiProperties();
    // For the toggle buttons this is the state after the click. For midiMuteButton it is still the
    // old one, hence the negation there: a button showing "off" stores a mute.
    const auto on = button->getToggleState();

    if (button == &midiMuteButton)
    {
        // The button shows the stored mute; it does not toggle itself.
        properties.setMidiMute (! on);
        cueEdited();
    }
    else if (button == &midiThruCheck)
    {
        // Notes let through before must be released when the cue turns thru
        // off, or they would hang.
        if (properties.isMidiThru() && ! on)
            properties.requestPanic();

        // Must follow the test above, which compares the old stored value with the new one.
        properties.setMidiThru (on, false);
        cueEdited();
    }
    else if (button == &btnGetSettings)
    {
        captureFromProcessor();
        markProjectChanged();
    }
    else
    {
        // These flags only choose what the cue recalls. recallMuteBtn, for instance, decides
        // whether the mute is recalled, while midiMuteButton sets the mute itself.
        if (button == &recallPatchBtn)
            route->setRecallPatch (on);
        else if (button == &recallMuteBtn)
            route->setRecallMute (on);
        else if (button == &recallModBtn)
            route->setRecallModifiers (on);
        else if (button == &recallFilterBtn)
            route->setRecallFilters (on);
        else if (button == &recallZonesBtn)
            route->setRecallZones (on);
        else
            return;

        markProjectChanged();
    }
}

//==============================================================================
juce::PopupMenu MidiRouteEditor::createConnectionMenu (bool isInput) const
{
    juce::PopupMenu menu;
    auto* route = routeCue();
    auto* router = getRouter();

    if (route == nullptr || router == nullptr)
        return menu;

    const auto id = targetId();
    const auto& patch = route->getMidiPatch();
    // JUCE reports a dismissed menu as 0 and the positive numbers are node ids, so "Not Connected"
    // takes a negative one.
    menu.addItem (-1, "Not Connected");

    // Generic because the input and output device lists are separate types.
    auto addDevices = [&] (const auto& devices) {
        for (const auto& device : devices)
            if (device->isEnabled())
            {
                // The device id doubles as the menu item id and is turned back into a node id by
                // handleConnectionChoice. It has to be positive as an int to be read there as a
                // connection.
                const auto peer = (std::uint32_t) device->getDeviceId();
                // A connection has a direction: the peer is the source in the input menu and the
                // destination in the output menu.
                const auto ticked = isInput ? patch.isConnected (peer, midiIndex, id, midiIndex) : patch.isConnected (id, midiIndex, peer, midiIndex);
                menu.addItem ((int) peer, device->getUserLabel(), true, ticked);
            }
    };

    // dataModule needs no check here, since getRouter returned a router and does so only with a
    // data module.
    if (auto* handler = dataModule->getMidiHandler())
    {
        if (isInput)
            addDevices (*handler->getInputDeviceList());
        else
            addDevices (*handler->getOutputDeviceList());
    }

    // The choice of one of these items reaches the same handler, so their ids are read as node ids
    // too.
    router->addMidiConnectionItems (menu, id, isInput, &patch);
    return menu;
}

void MidiRouteEditor::handleConnectionChoice (bool isInput, int result, juce::ModifierKeys mods)
{
    auto* route = routeCue();

    if (route != nullptr && result != 0)
    {
        auto& patch = route->getMidiPatch();
        const auto id = targetId();
        const auto peer = (std::uint32_t) result;
        const auto from = isInput ? peer : id;
        const auto to = isInput ? id : peer;
        // Counted before anything is removed, as the number decides between replacing and
        // toggling.
        const auto count = isInput ? patch.getNumSourcesOf (id, midiIndex) : patch.getNumDestinationsOf (id, midiIndex);

        // "Not Connected" takes away every stored connection on that side, so
        // the cue connects none; a plain choice while there is at most one
        // replaces it; otherwise a choice toggles its connection.
        const bool replaces = result < 0 || (count < 2 && isExclusive (mods));

        // Say source 7 is stored. A plain choice of 9 finds a count of 1, removes 7 and stores 9;
        // with Shift held, 9 is added beside 7. Once both are stored, a plain choice of 9 finds a
        // count of 2 and only takes 9 away.
        if (replaces)
            (isInput ? removeAllInto : removeAllFrom) (patch, id);

        // A negative result matches neither branch, so that side stays empty.
        if (result > 0 && replaces)
            patch.addConnection (from, midiIndex, to, midiIndex);
        else if (result > 0)
            toggleConnection (patch, from, to);
    }

    menuChoiceMade (result);
}

juce::PopupMenu MidiRouteEditor::createChannelMenu() const
{
    juce::PopupMenu menu;
    auto* route = routeCue();

    if (route == nullptr)
        return menu;

    const auto& properties = route->getMidiProperties();
    // 99 is the item id and the channel value for "All". It is ticked when the properties report
    // it as selected or list it among their channels.
    menu.addItem (99, "All", true, properties.isMidiChannelSelected (99) || properties.getMidiChannels().contains (99));

    for (int channel = 1; channel <= 16; ++channel)
        menu.addItem (channel, juce::String (channel), true, properties.isMidiChannelSelected (channel));

    return menu;
}

void MidiRouteEditor::handleChannelMenuResult (int result, juce::ModifierKeys mods)
{
    auto* route = routeCue();

    // Lets through only ids that createChannelMenu hands out, so a dismissed menu does not touch
    // the channels.
    if (route != nullptr && (result == 99 || (result >= 1 && result <= 16)))
        route->getMidiProperties().selectMidiChannel (result, isExclusive (mods), true);

    menuChoiceMade (result);
}

void MidiRouteEditor::menuChoiceMade (int result)
{
    // A dismissed menu is no edit and is not reported as one, but the page is refreshed either
    // way.
    if (result != 0)
        cueEdited();

    refresh();
}

void MidiRouteEditor::showMenuFor (juce::Label& label, juce::PopupMenu menu,
                                   void (MidiRouteEditor::*handler) (int, juce::ModifierKeys))
{
    // The menu returns at once and the choice arrives later, when the page may already be deleted;
    // the pointer is then null and the choice is dropped.
    juce::Component::SafePointer<MidiRouteEditor> self (this);
    // The callback receives only the item id, so the modifier keys are read at the moment of the
    // choice.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&label), [self, handler] (int result) {
        if (self != nullptr)
            (self.getComponent()->*handler) (result, juce::ModifierKeys::getCurrentModifiersRealtime());
    });
}

void MidiRouteEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* label = dynamic_cast<juce::Label*> (e.eventComponent);

    // A click on the page itself arrives here too and fails the cast. refresh disables the two
    // connection labels when no processor is selected, but not ChLabel, which the target id
    // covers.
    if (label == nullptr || ! label->isEnabled() || targetId() == 0)
        return;

    if (label == &midiInputLabel)
        showMenuFor (midiInputLabel, createInputMenu(), &MidiRouteEditor::handleInputMenuResult);
    else if (label == &midiOutputLabel)
        showMenuFor (midiOutputLabel, createOutputMenu(), &MidiRouteEditor::handleOutputMenuResult);
    else if (label == &ChLabel)
        showMenuFor (ChLabel, createChannelMenu(), &MidiRouteEditor::handleChannelMenuResult);
}

//==============================================================================
void MidiRouteEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x17000000));
    g.fillRect (0, 0, 236, 152);
}

void MidiRouteEditor::resized()
{
    const auto w = (double) getWidth();
    // At width 600 the input label is 360 wide, the output label 141, which ends before
    // midiThruCheck at 151, and the tab 319.
    midiInputLabel.setBounds (0, 63, juce::roundToInt (0.5992 * w), 24);
    midiOutputLabel.setBounds (0, 129, juce::roundToInt (0.2356 * w), 24);
    modifiersTab.setBounds (243, 81, juce::roundToInt (0.5314 * w), 71);
}
