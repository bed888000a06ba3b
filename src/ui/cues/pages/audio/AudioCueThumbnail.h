#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class AudioCue;
class Cue;
class DataModule;

// The waveform of an audio cue's file with three markers to drag: the start
// marker (the in point), the end marker (the out point) and the play marker
// (where the cue's player reads). The points are kept in their bounds by the
// cue; this only turns pixels into seconds and back. A click on the waveform
// moves the player, when the cue has one.
//
// Message thread, but for the waveform's samples, which the data module's
// thumbnail cache reads on its own thread from a reader that passed the
// audio file checks.
class AudioCueThumbnail : public juce::Component,
                          public juce::ChangeListener,
                          public juce::Timer
{
public:
    static constexpr int headSize = 20;

    // A marker's head at the top with its line down the waveform; it moves
    // freely under the pointer and goes back where the cue says at the next
    // tick.
    class MarkerHead : public juce::Component
    {
    public:
        MarkerHead (AudioCueThumbnail& owner, const juce::String& iconName);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        AudioCueThumbnail& owner;
        std::unique_ptr<juce::Drawable> icon;
        juce::ComponentDragger dragger;

        JUCE_DECLARE_NON_COPYABLE (MarkerHead)
    };

    AudioCueThumbnail (Cue*, DataModule*);
    ~AudioCueThumbnail() override;

    // Reads the cue's file into the waveform when it is another file than the
    // one shown (or none is shown yet) and starts following the markers.
    void loadCueFile();
    void positionMarkers();
    void markerMoved (MarkerHead&);

    int secondsToPixel (double seconds) const;
    double pixelToSeconds (double x) const;

    double getTotalLength() const noexcept { return totalLength; }
    juce::Rectangle<int> getWaveformArea() const noexcept { return waveformArea; }
    juce::AudioThumbnail& getThumbnail() noexcept { return thumbnail; }
    MarkerHead& getStartMarker() noexcept { return startMarker; }
    MarkerHead& getEndMarker() noexcept { return endMarker; }
    MarkerHead& getPlayMarker() noexcept { return playMarker; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

private:
    AudioCue* getAudioCue() const;

    juce::WeakReference<Cue> cue;
    DataModule* dataModule;
    juce::AudioFormatManager formats;
    juce::AudioThumbnail thumbnail;
    juce::String shownFile; // the path the waveform was read from
    MarkerHead startMarker { *this, "MarkerStart" }, endMarker { *this, "MarkerEnd" }, playMarker { *this, "MarkerPlay" };
    juce::Rectangle<int> waveformArea;
    double totalLength = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueThumbnail)
};
