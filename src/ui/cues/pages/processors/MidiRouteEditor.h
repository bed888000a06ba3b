#pragma once

#include "ui/cues/editor/PluginCueEditorContentBase.h"
#include "ui/panels/IOBandSeperator.h"
#include "ui/panels/MidiModifiersTab.h"

namespace AudioEngine
{
class Router;
}

class MidiRouteCue;

// The "Midi Routing" page of a MIDI route cue: the target processor, the
// MIDI setup the cue stores for it (connections in and out, accepted
// channels, mute, thru, modifiers) and which parts the cue recalls. Choosing
// a processor, or "Get Current Settings", captures that processor's present
// setup; every other edit changes only the stored setup, never the live
// processor or routing. The three connection labels open menus whose choices
// are made by the handle functions, with the modifier keys held at the
// choice (Shift or Ctrl adds instead of replacing). Message thread.
class MidiRouteEditor : public PluginCueEditorContentBase,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener
{
public:
    MidiRouteEditor (Cue*, DataModule*);
    ~MidiRouteEditor() override;

    void refresh() override;
    void captureFromProcessor() override;
    void updateConnectionLabels();

    // The cue's and its MIDI properties' messages refresh the page; those of
    // the properties, sent by their edits here and in the other tab, also
    // mark the project changed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The three menus and what a choice does; 0 (dismissed) changes nothing.
    // Each ends in a refresh.
    juce::PopupMenu createInputMenu() const { return createConnectionMenu (true); }
    void handleInputMenuResult (int result, juce::ModifierKeys mods) { handleConnectionChoice (true, result, mods); }
    juce::PopupMenu createOutputMenu() const { return createConnectionMenu (false); }
    void handleOutputMenuResult (int result, juce::ModifierKeys mods) { handleConnectionChoice (false, result, mods); }
    juce::PopupMenu createChannelMenu() const;
    void handleChannelMenuResult (int result, juce::ModifierKeys);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    MidiRouteCue* routeCue() const;
    AudioEngine::Router* getRouter() const;
    // The target's node id, 0 without a MIDI route cue.
    std::uint32_t targetId() const;
    // Sources (input) or destinations (output) of the target in the stored
    // patch: the ports, then the other processors, ticked when stored.
    juce::PopupMenu createConnectionMenu (bool isInput) const;
    void handleConnectionChoice (bool isInput, int result, juce::ModifierKeys);
    void menuChoiceMade (int result);
    void showMenuFor (juce::Label&, juce::PopupMenu, void (MidiRouteEditor::*handler) (int, juce::ModifierKeys));

    juce::Label processorLabel;
    juce::ComboBox comboPlugin;
    IOBandSeperator inputsBand { "Inputs" };
    juce::Label midiInputLabel, ChLabelLabel, ChLabel;
    juce::TextButton midiMuteButton;
    IOBandSeperator outputsBand { "Outputs" };
    juce::Label midiOutputLabel;
    juce::ToggleButton midiThruCheck;
    juce::Label recallLabel;
    juce::ToggleButton recallPatchBtn, recallMuteBtn, recallModBtn, recallFilterBtn, recallZonesBtn;
    juce::TextButton btnGetSettings;
    MidiModifiersTab modifiersTab;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRouteEditor)
};
