#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/pages/audio/AudioCueLevelChannel.h"
#include "ui/cues/pages/audio/CueTargetChoices.h"

#include <array>

// The "Levels" page: a master fader and eight faders for the output pairs
// 1/2 to 15/16 over the cue's level matrix. For an audio cue they set the
// levels it plays at; in fade mode (a fade audio cue) the page also chooses
// the audio cue to fade, whose levels the fade then starts from, and whether
// it stops after the fade. Message thread.
class AudioCueLevelsEditor : public CueEditorContentBase,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener
{
public:
    static constexpr int numPairs = 8;

    AudioCueLevelsEditor (Cue*, DataModule*, bool fadeMode);
    ~AudioCueLevelsEditor() override;

    void refresh() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void resized() override;
    void paint (juce::Graphics&) override {}

    AudioCueLevelChannel& getMasterStrip() noexcept { return *master; }
    AudioCueLevelChannel& getPairStrip (int pair) noexcept { return *pairs[pair]; }

    juce::Label labelTarget { "labelTarget", "Cue to fade:" };
    juce::ComboBox cmbTarget { "cmbTarget" };
    juce::ToggleButton stopAfterFadeBtn { "Stop cue after fade" };

private:
    void createChannels();
    void showLevels (const AudioCueLevelMatrix&);

    const bool fadeMode;
    std::unique_ptr<AudioCueLevelChannel> master;
    std::array<std::unique_ptr<AudioCueLevelChannel>, numPairs> pairs;
    CueTargetChoices targets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueLevelsEditor)
};
