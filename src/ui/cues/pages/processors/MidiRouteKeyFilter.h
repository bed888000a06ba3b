#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/panels/MidiFilterTab.h"
#include "ui/panels/MidiKeyZoneTab.h"

class MidiRouteCue;

// The "Key Zones & Filter" page of a MIDI route cue: the key-zone and filter
// tabs of the processor panels on the cue's own MIDI properties, and whether
// the cue recalls each. The cue's properties belong to no processor, so the
// key zone's note learn listens to every MIDI input. Message thread.
class MidiRouteKeyFilter : public CueEditorContentBase,
                           public juce::Button::Listener
{
public:
    MidiRouteKeyFilter (Cue*, DataModule*);
    ~MidiRouteKeyFilter() override;

    void refresh() override;

    // The cue's and its MIDI properties' messages refresh the page; those of
    // the properties, sent by the tabs' edits, also mark the project changed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    MidiKeyZoneTab& getKeyZoneTab() noexcept { return keyZoneTab; }

private:
    MidiRouteCue* routeCue() const;

    MidiKeyZoneTab keyZoneTab;
    MidiFilterTab filterTab;
    juce::ToggleButton recallFilterBtn, recallZonesBtn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRouteKeyFilter)
};
