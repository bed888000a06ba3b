/*
 * Binds a set of MIDI controls to whichever processor the base class currently holds. State flows
 * in through callbacks: change messages end in refresh(), processor notifications in
 * processorChanged() or processorIOChanged(), and these set texts and toggles without notifying.
 * Edits flow out: a click on a label builds a menu, the matching handler alters the routing model
 * or the processor, and the notification that follows brings the new state back to the controls.
 * Processor and router may both be null, so most methods test them first; startListening() is an
 * exception and needs a processor.
 */
#include "ui/panels/edPluginMidiRouting.h"

#include "app/main/AppServices.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiOutputDeviceList.h"
#include "processors/midi/MidiProperties.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// Passed as the channel index at both ends when a connection is queried, added or removed
// directly, so that those calls concern the MIDI link between two nodes and not their audio
// channels.
constexpr int midi = AudioEngine::midiChannelIndex;
const juce::String noProcessorText { "--" };

// Shift or Ctrl builds up several connections or channels; without them a choice normally replaces
// the current one.
bool isMulti (juce::ModifierKeys mods)
{
    return mods.isShiftDown() || mods.isCtrlDown();
}

// Gives null if the icon cannot be created. The unlit variant passes the very colour that is being
// replaced, so its drawing keeps that colour.
std::unique_ptr<juce::Drawable> midiIcon (juce::Colour fill)
{
    auto icon = Icons::create ("Midi-Black");

    if (icon != nullptr)
        icon->replaceColour (juce::Colour (0xff1a1a1a), fill);

    return icon;
}
} // namespace

edPluginMidiRouting::edPluginMidiRouting (PluginWindowManager* manager, DataModule* data, AudioEngine::Router* routingModel)
    : PluginEditorBase (manager, data), router (routingModel)
{
    showAnyProcessor = true;

    inputsSeparator.setTitle ("Inputs", UiColours::input);
    outputsSeparator.setTitle ("Outputs", UiColours::output);

    struct LabelSetUp
    {
        juce::Label& label;
        const char* name;
        const char* text;
        juce::Colour colour;
    };

    // The texts are only starting values: updateConnectionLabels() at the end of the constructor
    // overwrites all of them except "Ch:".
    const LabelSetUp labels[] = {
        { midiInputLabel, "midiInputLabel", "Not Connected", juce::Colour (0xffffffff) },
        { chLabelLabel, "ChLabelLabel", "Ch:", juce::Colour (0xffa9a9a9) },
        { chLabel, "ChLabel", "All", juce::Colour (0xffffffff) },
        { midiOutputLabel, "midiOutputLabel", "Not Connected", juce::Colour (0xffffffff) },
    };

    for (const auto& l : labels)
    {
        l.label.setName (l.name);
        l.label.setText (l.text, juce::dontSendNotification);
        l.label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        l.label.setJustificationType (juce::Justification::centredLeft);
        l.label.setEditable (false, false, false);
        l.label.setColour (juce::Label::textColourId, l.colour);
        l.label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        l.label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }

    chLabel.setTooltip ("Click to select incoming midi channel");

    midiMuteButton.setName ("midiMuteButton");
    midiMuteButton.setButtonText ("Mute");
    midiMuteButton.setTooltip ("Mute MIDI input (See manual for details)");
    midiMuteButton.setColour (juce::TextButton::buttonOnColourId, UiColours::attention);
    midiMuteButton.addListener (this);

    midiThruCheck.setName ("midiThruCheck");
    midiThruCheck.setButtonText ("Midi thru");
    midiThruCheck.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xffffffff));
    midiThruCheck.addListener (this);

    midiIndicator.setName ("midiIndicator");
    const auto on = midiIcon (juce::Colour (0xff41aaf7)), off = midiIcon (juce::Colour (0xff1a1a1a));
    midiIndicator.setImages (on.get(), off.get());

    for (juce::Component* c : std::initializer_list<juce::Component*> { &inputsSeparator, &outputsSeparator, &midiInputLabel,
                                                                       &chLabelLabel, &chLabel, &midiMuteButton, &midiOutputLabel,
                                                                       &midiThruCheck, &modifiersTab, &keyZoneTab, &filterTab,
                                                                       &midiIndicator })
        addAndMakeVisible (c);

    // Mouse events of a child do not reach its parent by themselves, so the panel listens to the
    // three labels that open menus. "Ch:" is left out and stays inert.
    for (auto* label : { &midiInputLabel, &midiOutputLabel, &chLabel })
        label->addMouseListener (this, false);

    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());

    if (router != nullptr)
        router->addChangeListener (this);

    setSize (233, 200);
    setEnabled (false);

    // The tabs start with no properties to edit; refresh() binds them to a processor later.
    for (MidiTabBase* tab : std::initializer_list<MidiTabBase*> { &modifiersTab, &keyZoneTab, &filterTab })
    {
        tab->setMidiProperties (nullptr);
        tab->onEdit = [this] { markProjectChanged(); };
    }

    // Placed once, because its position does not depend on the width; resized() leaves it alone.
    midiMuteButton.setBounds (5, 47, 64, 24);
    resized();
    updateConnectionLabels();
    // resized() puts the filter tab at y 286 with a height of 66, so its bottom is 352 and the
    // panel becomes 362 high, replacing the provisional 200.
    setSize (getWidth(), filterTab.getBottom() + 10);
}

// The registrations must end before the panel goes, or a later change message would call a
// destroyed object. stopListening() is virtual, but called from here it still runs this class's
// version, which the base destructor could no longer reach.
edPluginMidiRouting::~edPluginMidiRouting()
{
    if (router != nullptr)
        router->removeChangeListener (this);

    stopListening();

    for (auto* label : { &midiInputLabel, &midiOutputLabel, &chLabel })
        label->removeMouseListener (this);
}

// The processor's id doubles as its node in the routing model. Callers test processor first, so
// the fallback 0 does not reach the router.
std::uint32_t edPluginMidiRouting::nodeId() const
{
    return processor != nullptr ? (std::uint32_t) processor->getProcessorId() : 0;
}

//==============================================================================
void edPluginMidiRouting::showProcessor()
{
    setEnabled (true);
    updateConnectionLabels();

    if (processor == nullptr)
        return;

    midiIndicator.setSource (processor);
    // The mute state otherwise follows only the processor's changes: a muted
    // processor just selected would show its mute off.
    processorChanged (processor);
    // A previous processor without a pin may have left a label disabled, so both are enabled
    // before the pins are checked. The check has to follow updateConnectionLabels(), which would
    // overwrite "Not supported".
    midiInputLabel.setEnabled (true);
    midiOutputLabel.setEnabled (true);
    showMissingMidiPins (*processor, midiInputLabel, midiOutputLabel);
}

// Touches only a side that lacks its pin. It never restores a label, so the caller must set the
// normal text and enable both beforehand.
void showMissingMidiPins (KsProcessorBase& processor, juce::Label& inputLabel, juce::Label& outputLabel)
{
    const std::pair<juce::Label*, bool> sides[] = { { &inputLabel, processor.hasMidiInputPin() },
                                                    { &outputLabel, processor.hasMidiOutputPin() } };

    for (const auto& [label, hasPin] : sides)
        if (! hasPin)
        {
            label->setText ("Not supported", juce::dontSendNotification);
            label->setEnabled (false);
        }
}

void edPluginMidiRouting::clearProcessor()
{
    setEnabled (false);

    for (MidiTabBase* tab : std::initializer_list<MidiTabBase*> { &modifiersTab, &keyZoneTab, &filterTab })
        tab->setProcessor (nullptr);

    resized();
    updateConnectionLabels();
}

// Requires a processor, which is dereferenced untested. Call stopListening() before starting
// again, or the pointer to the earlier registration is lost and it cannot be removed.
void edPluginMidiRouting::startListening()
{
    listenedProperties = &processor->getMidiProperties();
    listenedProperties->addChangeListener (this);
}

// Works from the remembered pointer and not from processor, which may already be null or another
// one. Resetting it makes a repeated call do nothing, as when the destructor runs after listening
// has ended.
void edPluginMidiRouting::stopListening()
{
    if (listenedProperties != nullptr)
        listenedProperties->removeChangeListener (this);

    listenedProperties = nullptr;
}

// The base class handles the message first, so that refresh() reads the processor it leaves in
// place.
void edPluginMidiRouting::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    PluginEditorBase::changeListenerCallback (source);
    refresh();
}

void edPluginMidiRouting::refresh()
{
    if (processor == nullptr)
        return;

    updateConnectionLabels();
    midiThruCheck.setToggleState (processor->getMidiProperties().isMidiThru(), juce::dontSendNotification);

    for (MidiTabBase* tab : std::initializer_list<MidiTabBase*> { &modifiersTab, &keyZoneTab, &filterTab })
        tab->setProcessor (processor);

    // setSize() triggers resized() only when the size really changes, so the layout is run
    // explicitly; it also settles the filter tab's bottom, from which the height is taken.
    resized();
    setSize (getWidth(), filterTab.getBottom() + 10);
}

// Ignores its argument and reads processor, so showProcessor() can call it directly to bring the
// mute button and channel text up to date.
void edPluginMidiRouting::processorChanged (KsProcessorBase*)
{
    if (processor == nullptr)
        return;

    midiMuteButton.setToggleState (processor->isMidiMuted(), juce::dontSendNotification);
    chLabel.setText (processor->getMidiChannelsText(), juce::dontSendNotification);
}

// Pins may have appeared or vanished, so texts and enabled states are all worked out again.
void edPluginMidiRouting::processorIOChanged (KsProcessorBase*)
{
    showProcessor();
}

void edPluginMidiRouting::updateConnectionLabels()
{
    if (processor == nullptr || router == nullptr)
    {
        for (auto* label : { &midiInputLabel, &midiOutputLabel, &chLabel })
            label->setText (noProcessorText, juce::dontSendNotification);

        return;
    }

    midiInputLabel.setText (router->getMidiConnectionText (nodeId(), true, nullptr), juce::dontSendNotification);
    midiOutputLabel.setText (router->getMidiConnectionText (nodeId(), false, nullptr), juce::dontSendNotification);
    chLabel.setText (processor->getMidiChannelsText(), juce::dontSendNotification);
}

//==============================================================================
juce::PopupMenu edPluginMidiRouting::createInputMenu() const
{
    juce::PopupMenu menu;

    if (processor == nullptr || router == nullptr)
        return menu;

    // The handler casts a positive item id straight to the source's node id. Ids of sources must
    // therefore be positive: 0 means dismissed and a negative id disconnects.
    dataModule->addMidiInputsToMenu (menu, (int) nodeId());
    router->addMidiConnectionItems (menu, nodeId(), true, nullptr);
    return menu;
}

void edPluginMidiRouting::handleInputMenuResult (int result, juce::ModifierKeys mods)
{
    if (processor == nullptr || router == nullptr || result == 0)
        return;

    const auto node = nodeId();

    if (result < 0)
    {
        router->removeMidiInputConnections (node, true);
        return;
    }

    // With at most one source and no modifier a choice replaces the source;
    // with a modifier, or once there are several, it toggles that source.
    const bool toggles = isMulti (mods) || router->getNumSources (node, midi) > 1;

    // With sources 7 and 9, a plain choice of 9 removes it and leaves 7, while 12 would be added.
    // With 7 alone, a plain choice of 9 takes its place.
    if (toggles && router->isConnected ((std::uint32_t) result, midi, node, midi))
        router->removeConnection ({ (std::uint32_t) result, midi }, { node, midi }, true);
    else
        router->connectMidi ((std::uint32_t) result, node, ! toggles, true);
}

juce::PopupMenu edPluginMidiRouting::createOutputMenu() const
{
    juce::PopupMenu menu;

    if (processor == nullptr || router == nullptr)
        return menu;

    // Device ids below serve directly as destination node ids, so they must be positive to be told
    // apart from this entry and from a dismissed menu.
    menu.addItem (-1, "Not Connected");

    if (auto* handler = dataModule->getMidiHandler())
        for (const auto& device : *handler->getOutputDeviceList())
            if (device->isEnabled())
            {
                const auto id = device->getDeviceId();
                menu.addItem (id, device->getUserLabel(), true, router->isConnected (nodeId(), midi, (std::uint32_t) id, midi));
            }

    router->addMidiConnectionItems (menu, nodeId(), false, nullptr);
    return menu;
}

void edPluginMidiRouting::handleOutputMenuResult (int result, juce::ModifierKeys mods)
{
    if (processor == nullptr || router == nullptr || result == 0)
        return;

    const auto node = nodeId();

    if (result < 0)
    {
        router->removeMidiOutputConnections (node, true);
        return;
    }

    const auto destination = (std::uint32_t) result;

    // Same rule as for the inputs: with a modifier, or several destinations, a connected choice is
    // removed and an unconnected one is added to the rest.
    if (isMulti (mods) || router->getNumDestinations (node, midi) > 1)
    {
        if (router->isConnected (node, midi, destination, midi))
        {
            router->removeConnection ({ node, midi }, { destination, midi }, true);
            return;
        }
    }
    else
    {
        // A plain choice clears the old destination before the new one is added. Choosing the sole
        // current destination again removes and re-adds it, so it ends up connected.
        router->removeMidiOutputConnections (node, false);
    }

    router->addConnection (node, destination, midi, midi, true);
    // Change messages are delivered asynchronously, so the labels follow through
    // changeListenerCallback() after this method has returned.
    router->sendChangeMessage();
}

juce::PopupMenu edPluginMidiRouting::createChannelMenu() const
{
    juce::PopupMenu menu;

    if (processor == nullptr)
        return menu;

    // 99 cannot collide with a channel number, and 0 is not usable as an id because PopupMenu
    // returns it on dismissal.
    menu.addItem (99, "All", true, processor->isMidiChannelSelected (99));

    for (int channel = 1; channel <= 16; ++channel)
        menu.addItem (channel, juce::String (channel), true, processor->isMidiChannelSelected (channel));

    return menu;
}

void edPluginMidiRouting::handleChannelMenuResult (int result, juce::ModifierKeys mods)
{
    // Lets through 1 to 16 and 99. Shift with 5 then passes false and adds channel 5, a plain 5
    // passes true, and 99 passes true even with Shift held.
    if (processor == nullptr || result <= 0 || (result > 16 && result != 99))
        return;

    // Raises the panic, publishes the channels to the processing step and
    // tells the processor's listeners, whose call brings the new text here.
    // A modifier adds a channel; it cannot take one away.
    processor->selectMidiChannel (result, ! (isMulti (mods) && result != 99));
}

void edPluginMidiRouting::showMenuFor (juce::Label& label, juce::PopupMenu menu,
                                       void (edPluginMidiRouting::*handler) (int, juce::ModifierKeys))
{
    // The menu returns at once and the choice arrives later, when the panel may be gone; the safe
    // pointer is null then. The selection may have changed too, so the handlers test processor
    // again and act on the one held at that time.
    juce::Component::SafePointer<edPluginMidiRouting> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&label), [self, handler] (int result) {
        if (self != nullptr)
            (self.getComponent()->*handler) (result, juce::ModifierKeys::getCurrentModifiersRealtime());
    });
}

void edPluginMidiRouting::mouseDown (const juce::MouseEvent& e)
{
    // The panel's own clicks arrive here as well, and the cast drops them. A child of a disabled
    // panel counts as disabled, so no menu opens after clearProcessor().
    auto* label = dynamic_cast<juce::Label*> (e.eventComponent);

    if (processor == nullptr || label == nullptr || ! label->isEnabled())
        return;

    if (label == &midiInputLabel)
        showMenuFor (midiInputLabel, createInputMenu(), &edPluginMidiRouting::handleInputMenuResult);
    else if (label == &midiOutputLabel)
        showMenuFor (midiOutputLabel, createOutputMenu(), &edPluginMidiRouting::handleOutputMenuResult);
    else if (label == &chLabel)
        showMenuFor (chLabel, createChannelMenu(), &edPluginMidiRouting::handleChannelMenuResult);
}

void edPluginMidiRouting::buttonClicked (juce::Button* button)
{
    if (processor == nullptr)
        return;

    // The mute button does not flip itself; processorChanged() sets it. The thru box has already
    // flipped when this runs, so its state is the new value to store.
    if (button == &midiMuteButton)
        dataModule->toggleMidiMute (processor);
    else if (button == &midiThruCheck)
    {
        processor->getMidiProperties().setMidiThru (midiThruCheck.getToggleState(), true);
        markProjectChanged();
    }
}

// The MIDI settings are saved with the project.
void edPluginMidiRouting::markProjectChanged()
{
    if (dataModule != nullptr)
        if (auto* project = dataModule->getProject())
            project->setChanged();
}

void edPluginMidiRouting::resized()
{
    // Only the width matters here, since the rows have fixed positions and heights. At width 233
    // the connection labels are 140 wide (0.6 * 233 = 139.8, rounded).
    const int w = getWidth();
    const int labelWidth = juce::roundToInt (0.6 * w);
    inputsSeparator.setBounds (1, 5, w - 2, 16);
    midiInputLabel.setBounds (0, 24, labelWidth, 24);
    chLabelLabel.setBounds (w - 96, 24, 33, 24);
    chLabel.setBounds (w - 72, 24, 48, 24);
    midiIndicator.setBounds (w - 29, 25, 20, 20);
    outputsSeparator.setBounds (1, 79, w - 2, 16);
    midiOutputLabel.setBounds (0, 97, labelWidth, 24);
    midiThruCheck.setBounds (w - 84, 96, 81, 24);
    modifiersTab.setBounds (2, 126, w - 4, 80);
    keyZoneTab.setBounds (2, 206, w - 4, 80);
    filterTab.setBounds (2, 286, w - 4, 66);
}
