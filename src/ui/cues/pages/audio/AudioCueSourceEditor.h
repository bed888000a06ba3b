#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/pages/audio/AudioCueThumbnail.h"
#include "ui/toolkit/buttons/IconButton.h"

// The "Source" page of an audio cue: its file, start and end times, looping,
// "Stop Other Cues", the waveform with its markers and a preview that plays
// and pauses the cue on its own player. Message thread.
class AudioCueSourceEditor : public CueEditorContentBase,
                             public juce::Button::Listener,
                             public juce::Label::Listener
{
public:
    static constexpr const char* chooserTitle = "Please Select Audio File";
    static constexpr const char* chooserPatterns = "*.wav; *.aif; *.aiff; *.mp3; *.flac";

    AudioCueSourceEditor (Cue*, DataModule*);
    ~AudioCueSourceEditor() override;

    void refresh() override;
    void buttonClicked (juce::Button*) override;
    // A start or end time typed as "mm:ss:hh" moves that point (within its
    // bounds); text that reads as no time is put back.
    void labelTextChanged (juce::Label*) override;
    void resized() override;
    void paint (juce::Graphics&) override {}

    IconButton playStopButton { "Play/Stop", "Play/Stop" };
    juce::TextButton selectFileButton { "Audio File" };
    juce::Label filePathLabel { "filePathLabel" };
    juce::Label startLabel { "startLabel", "Start:" }, startTimeLabel { "startTimeLabel", "00:00:00" };
    juce::Label endLabel { "endLabel", "End:" }, endTimeLabel { "endTimeLabel", "00:00:00" };
    juce::ToggleButton btnLoop { "Loop" }, btnStopOther { "Stop Other Cues" };
    AudioCueThumbnail audioCueThumbnail;

private:
    void chooseFile();
    void preview();

    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueSourceEditor)
};
