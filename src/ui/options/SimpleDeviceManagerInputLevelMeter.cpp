/*
 * Draws the look-and-feel's level meter, with a 50 ms timer that finds nothing to repaint while
 * the level is 0.
 */
#include "ui/options/SimpleDeviceManagerInputLevelMeter.h"

#include <cmath>

SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& m)
    : manager (m)
{
    startTimer (50);
}

SimpleDeviceManagerInputLevelMeter::~SimpleDeviceManagerInputLevelMeter()
{
    stopTimer();
}

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    if (level != 0.0f)
        repaint();

    level = 0.0f;
}

void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    // The cube root lifts low levels: 0.125 would draw as 0.5, and 0 stays 0.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), std::pow (level, 1.0f / 3.0f));
}
