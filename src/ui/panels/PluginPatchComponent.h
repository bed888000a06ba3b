#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class KsProcessorBase;
class PatchContainer;

// One side (inputs or outputs) of a processor's audio patch: a row per
// channel naming what feeds it or what it feeds, grouped in blocks by bus
// (on the input side each later bus's name sits above its block). A click on
// a row opens that channel's routing menu and applies the choice: to the
// live routing, or, when a patch is given, to that stored patch only.
//
// The texts follow the router's change messages; in stored-patch mode they
// are also refreshed after each edit made here, since the patch itself is not
// listened to. Row counts change only through setProcessor.
//
// Message thread only; the routing menu runs a nested modal loop.
class PluginPatchComponent : public juce::Component,
                             public juce::ChangeListener
{
public:
    PluginPatchComponent (bool isInput, DataModule&);
    ~PluginPatchComponent() override;

    // The processor (held weakly) and the patch (not owned; null for the
    // live routing) whose channels to show.
    void setProcessor (KsProcessorBase*, PatchContainer*);

    // The rows' and gaps' height: 12 per row and 14 per bus less one gap.
    int getRequiredHeight() const;
    void updateTexts();
    void rebuildRows (int numRows);

    int getNumRows() const noexcept { return rows.size(); }
    juce::Label* getRow (int index) const noexcept { return rows[index]; }
    int getNumBusNameLabels() const noexcept { return busNames.size(); }
    juce::Label* getBusNameLabel (int index) const noexcept { return busNames[index]; }

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    const juce::Array<juce::AudioChannelSet>& ownBuses() const;
    // A choice from the menu, made on the stored patch.
    void applyToPatch (int channel, int menuResult);

    const bool isInput;
    DataModule& dataModule;
    juce::WeakReference<KsProcessorBase> processor;
    PatchContainer* patch = nullptr;
    juce::OwnedArray<juce::Label> rows;
    juce::OwnedArray<juce::Label> busNames; // input side: one per input bus after the first
    juce::AudioProcessor::BusesLayout layout; // as last read from the processor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPatchComponent)
};
