#pragma once

#include "processors/MeterSource.h"
#include "ui/toolkit/meters/DrawableMeter.h"

// A MIDI activity light. It polls its source every 100 ms: fully on while the
// source reports MIDI, then fading back to the off image over the following
// ticks, so a single short message is still visible.
//
// Threads: message thread; the source's MIDI level is an atomic the audio
// threads write.
class MIDILedMeter : public DrawableMeter,
                     private juce::Timer
{
public:
    static constexpr int timerIntervalMs = 100;

    MIDILedMeter();
    ~MIDILedMeter() override;

    void setSource (MeterSource*);

    virtual void refresh();
    virtual juce::Rectangle<float> getImageBounds() const { return floatBounds; }
    // One tick of the light, as the timer runs it.
    virtual void update() { timerCallback(); }

    int getFadeCounter() const noexcept { return counter; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    int hold = 10;
    int counter = 0;
    bool on = false;
    bool drawnState = true;
    juce::Rectangle<int> intBounds;
    juce::Rectangle<float> floatBounds;
    juce::WeakReference<MeterSource> source;
};
