#pragma once

#include "control/midi/MidiController.h"
#include "control/mackie/MackieMessages.h"

#include <array>

// A Mackie Control Universal surface: a MIDI controller whose eight channel
// strips (fader, rec, solo, mute and select buttons, encoder with its push
// switch) are ready-made controls, so the user only assigns them. Feedback
// moves the motor faders, lights the buttons and the encoder rings; the
// two-line display shows a start-up banner, the names of the assigned
// parameters and, for two seconds, the value text of a parameter that changed.
//
// Message thread only: the 50 ms tick, feedback and the manager's calls. What
// goes to the surface crosses to the audio thread through the output device's
// auxiliary queue, like any MIDI controller's feedback.
class MackieMCU : public MidiController
{
public:
    explicit MackieMCU (DataModule& data);

    // Blanks the display and says goodbye in the first cell.
    ~MackieMCU() override;

    static constexpr const char* typeName = "MackieMCU";
    static constexpr int numControls = 56;

    // The groups of strip controls, in the order they are created.
    enum Group
    {
        faders,
        recButtons,
        soloButtons,
        muteButtons,
        selectButtons,
        encoderSwitches,
        encoders,
        numGroups
    };

    juce::String getControllerType() override { return typeName; }

    // The control's own message, then for an encoder its ring.
    void sendFeedback (KsControl* control, float value) override;

    // Replaces the 56 built-in controls by the stored ones and finds their
    // strips again by their tags.
    void loadState (const juce::ValueTree& tree, bool newIds) override;

    void showControlValueText (KsControl* control, const juce::String& text) override;
    void controlAssigned (KsControl* control) override;
    void activeMapChanged (ControllerMap* newActiveMap) override;

    // Also wakes the surface up and starts the banner.
    void setOutputDevice (int deviceId) override;

    // The drain, then one step of the display.
    void timerCallback() override;

    // The control of a group on strip 0-7; null when there is none (a stored
    // surface without it, a deleted control, or the encoder switches, which
    // no strip list keeps).
    KsControl* getStripControl (Group group, int strip) const;

    int getDisplayCountdown() const noexcept { return displayCountdown; }

private:
    using StripList = std::array<juce::WeakReference<KsControl>, mackie::numStrips>;

    void createStripControls();
    void writeCell (int strip, int row, const juce::String& text);
    void writeLine (int row, const juce::String& text);
    // -1 for both rows.
    void forgetShownCells (int row);
    void writeNameRows();
    void setRing (int strip, float value);
    void displayTick();

    // The countdown rests at 41. Setting an output starts it at 90: the banner
    // at 80, the names at 60 and again on the way back up at 40. A value text
    // drops it to 0, and the names return 40 ticks (2 s) later.
    static constexpr int restingCountdown = 41;
    int displayCountdown = restingCountdown;

    std::array<juce::String, mackie::numStrips> encoderNames;
    // What each display cell (top row first) was last given, empty when not
    // known; so a cell is rewritten only when its text changes.
    std::array<juce::MemoryBlock, 2 * mackie::numStrips> shownCells;

    // Strip number = index. Weak, so that a control the user deletes leaves
    // its strip empty instead of pointing at nothing.
    std::array<StripList, numGroups> strips;

    JUCE_DECLARE_NON_COPYABLE (MackieMCU)
};
