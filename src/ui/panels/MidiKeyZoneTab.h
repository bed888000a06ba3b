#pragma once

#include "ui/panels/MidiTabBase.h"

class DataModule;

// The key-zone section of a processor's MIDI input: the note range that
// passes, shown by note names, with its limits learnable from played notes
// ("Set Lower", "Set Upper") and a reset to the whole keyboard. A learn
// button is on exactly while the zone learns with it. Message thread.
class MidiKeyZoneTab : public MidiTabBase
{
public:
    MidiKeyZoneTab();
    ~MidiKeyZoneTab() override;

    // For properties that belong to no processor (a cue's), which receive no
    // MIDI: learning then listens to every MIDI input device.
    void setLearnFromAllInputs (DataModule*);

    // A learn in progress on other properties stops first.
    void setMidiProperties (KsProcessorBase::MidiProperties*) override;

    // Lets go of properties that are already gone without touching them
    // (their key zone ended its own learn as it went).
    void forgetMidiProperties() noexcept { midiProperties = nullptr; }
    void refresh() override;
    void buttonClicked (juce::Button*) override;
    void resized() override;

private:
    void learn (int tag, juce::TextButton& button, juce::TextButton& other);
    void stopLearning();

    juce::Label labelActiveZone;
    juce::TextButton keyZoneStartButton, keyZoneEndButton, keyZoneClearButton;

    bool learnFromAllInputs = false;
    DataModule* dataModule = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyZoneTab)
};
