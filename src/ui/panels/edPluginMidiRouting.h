#pragma once

#include "ui/panels/IOBandSeperator.h"
#include "ui/panels/MidiFilterTab.h"
#include "ui/panels/MidiKeyZoneTab.h"
#include "ui/panels/MidiModifiersTab.h"
#include "ui/panels/PluginEditorBase.h"
#include "ui/toolkit/meters/MIDILedMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace AudioEngine
{
class Router;
}

// The side panel "MIDI" of the selected processor, a plug-in or a chain:
// where its MIDI comes from and goes to (as connections of the routing
// model, chosen from menus on the two labels), which channels it accepts,
// MIDI mute and thru, an activity light, and the modifier, key-zone and
// filter tabs bound to its MIDI properties. It refreshes on every change
// message of the selection, the routing model and the MIDI properties.
// Message thread.
class edPluginMidiRouting : public PluginEditorBase,
                            public juce::Component,
                            public juce::Button::Listener
{
public:
    edPluginMidiRouting (PluginWindowManager*, DataModule*, AudioEngine::Router*);
    ~edPluginMidiRouting() override;

    // PluginEditorBase
    void showProcessor() override;
    void clearProcessor() override;
    void startListening() override;
    void stopListening() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void processorChanged (KsProcessorBase*) override;
    void processorIOChanged (KsProcessorBase*) override;

    void updateConnectionLabels();

    // The three menus and what a choice does, with the modifier keys held at
    // the choice; 0 (dismissed) does nothing. Clicks on the labels show them.
    juce::PopupMenu createInputMenu() const;
    void handleInputMenuResult (int result, juce::ModifierKeys);
    juce::PopupMenu createOutputMenu() const;
    void handleOutputMenuResult (int result, juce::ModifierKeys);
    juce::PopupMenu createChannelMenu() const;
    void handleChannelMenuResult (int result, juce::ModifierKeys);

    void mouseDown (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;

private:
    void refresh();
    void markProjectChanged();
    std::uint32_t nodeId() const;
    void showMenuFor (juce::Label&, juce::PopupMenu, void (edPluginMidiRouting::*handler) (int, juce::ModifierKeys));

    AudioEngine::Router* router;

    IOBandSeperator inputsSeparator { "Inputs" }, outputsSeparator { "Outputs" };
    juce::Label midiInputLabel, chLabelLabel, chLabel, midiOutputLabel;
    juce::TextButton midiMuteButton;
    juce::ToggleButton midiThruCheck;
    MidiModifiersTab modifiersTab;
    MidiKeyZoneTab keyZoneTab;
    MidiFilterTab filterTab;
    MIDILedMeter midiIndicator;

    // The MIDI properties listened to, so that they are let go exactly.
    KsProcessorBase::MidiProperties* listenedProperties = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (edPluginMidiRouting)
};

// A side of the processor without a MIDI pin: its label reads "Not supported"
// and is disabled, so it opens no menu.
void showMissingMidiPins (KsProcessorBase&, juce::Label& inputLabel, juce::Label& outputLabel);
