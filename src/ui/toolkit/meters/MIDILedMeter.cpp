/*
 * Each timer tick reads the source's MIDI level into a state and a fade counter, and painting
 * blends the two drawings from these.
 */
#include "ui/toolkit/meters/MIDILedMeter.h"

MIDILedMeter::MIDILedMeter()
{
    startTimer (timerIntervalMs);
}

MIDILedMeter::~MIDILedMeter()
{
    source = nullptr;
    stopTimer();
}

void MIDILedMeter::setSource (MeterSource* newSource)
{
    source = newSource;
}

void MIDILedMeter::timerCallback()
{
    if (auto* s = source.get())
    {
        on = s->getMidiLevel() > 0.0f;

        // After the last MIDI the counter runs 9, 8 and so on, painting the on image at 0.9, 0.8
        // down to 0.2; at 1 only the off image is left.
        if (on)
            counter = hold;
        else if (counter > 0)
            --counter;
    }

    refresh();
}

void MIDILedMeter::refresh()
{
    // The fade needs a repaint per tick although the state stays off; the tick that reaches 0
    // needs none, as 1 already looked the same.
    if (on != drawnState || counter > 0)
        repaint (intBounds);
}

void MIDILedMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
    const auto area = getLocalBounds().toFloat();
    const auto placement = juce::RectanglePlacement::fillDestination;

    if (counter < 2)
    {
        if (auto* image = on ? onImage.get() : offImage.get())
            image->drawWithin (g, area, placement, 1.0f);
    }
    else
    {
        if (offImage != nullptr)
            offImage->drawWithin (g, area, placement, 1.0f);

        if (onImage != nullptr)
            onImage->drawWithin (g, area, placement, (float) counter / (float) hold);
    }

    drawnState = on;
}

void MIDILedMeter::resized()
{
    intBounds = getLocalBounds();
    floatBounds = intBounds.toFloat();
}
