#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AudioCueLevelMatrix;
class Cue;
class DataModule;

// One fader strip of the levels page: the master level (channel index
// masterIndex) or the pair of outputs starting at an even channel index.
// Moving the fader writes the cue's level matrix at once, both channels of a
// pair alike. Message thread.
class AudioCueLevelChannel : public juce::Component,
                             public juce::Slider::Listener
{
public:
    static constexpr int masterIndex = 100;

    AudioCueLevelChannel (int channelIndex, DataModule*, Cue*);
    ~AudioCueLevelChannel() override;

    void setChannelName (const juce::String& name);
    void setLevel (double gain);

    void sliderValueChanged (juce::Slider*) override;
    void resized() override;

    // A gain as the strip shows it: "0.00dB", "-6.02dB", "-oodB".
    static juce::String formatLevel (double gain);

    juce::Slider masterFader { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Label valueLabel { "valueLabel", "-12.0" }, channelLabel { "channelLabel", "Master" };

    // Called after each write to the matrix, for the page to mark the project
    // changed.
    std::function<void()> onLevelEdited;

private:
    AudioCueLevelMatrix* getMatrix() const;

    int channelIndex;
    DataModule* dataModule;
    juce::WeakReference<Cue> cue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueLevelChannel)
};
