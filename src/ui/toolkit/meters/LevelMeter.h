#pragma once

#include "processors/MeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A segmented bar meter of up to 16 channels of one side of a meter source,
// with a latched clip mark per channel. It polls: the program's MeterUpdater
// calls updateFromSource every 83 ms; the source's change messages only say
// that its channel count changed.
//
// Threads: message thread only. The source's levels are single atomics the
// audio threads write; its channel lists are resized on the message thread,
// so reading them here needs no lock.
class LevelMeter : public juce::Component,
                   public juce::ChangeListener
{
public:
    static constexpr int maxChannels = 16;
    static constexpr int defaultSegments = 18;
    // Height of the strip below the columns that says how many channels a
    // meter of more than maxChannels leaves out ("+4").
    static constexpr int leftOutMarkHeight = 12;

    explicit LevelMeter (bool inputSide);
    ~LevelMeter() override;

    void setNumSegments (int count);
    void setSource (MeterSource*);
    void updateChannelCount();
    void updateFromSource();
    virtual int levelToY (float level) const;

    // For tests and the header bar's layout.
    int getNumShownChannels() const noexcept { return shownLevels.size(); }
    float getShownLevel (int channel) const noexcept { return shownLevels[channel]; }
    bool isClipped (int channel) const noexcept { return clipFlags[channel]; }
    float getChannelWidth() const noexcept { return channelWidth; }
    float getSegmentHeight() const noexcept { return segmentHeight; }
    int getNumLeftOutChannels() const noexcept { return juce::jmax (0, shownLevels.size() - maxChannels); }
    // The strip of the "+n" mark; empty when every channel is shown.
    juce::Rectangle<int> getLeftOutMarkArea() const;

    void clearClipMarks();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void rebuildImages();

    const bool inputSide;
    juce::WeakReference<MeterSource> source;
    juce::Array<float> shownLevels;
    juce::Array<int> segmentTops;
    juce::Array<bool> clipFlags;
    float segmentHeight = 1.0f;
    int height = 0, width = 0; // of the metered area, above the left-out mark
    float channelWidth = 2.0f;
    int segments = defaultSegments;
    juce::Colour barColour;
    juce::Colour backgroundColour { 0xff1f1f1f };
    juce::Image backgroundImage, litImage;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LevelMeter)
    JUCE_DECLARE_NON_COPYABLE (LevelMeter)
};
