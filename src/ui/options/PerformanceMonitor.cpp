/*
 * Holds the thread options panel at a fixed height of 176 pixels on a flat dark ground, and runs a
 * 1.5 second timer from construction until destruction.
 */
#include "ui/options/PerformanceMonitor.h"

PerformanceMonitor::PerformanceMonitor (DataModule* data, bool showOptions)
    : dataModule (data)
{
    optionsPanel = std::make_unique<AdvancedOptions> (dataModule);
    addAndMakeVisible (*optionsPanel);
    optionsPanel->setVisible (showOptions);
    setSize (600, 600);
    startTimer (1500);
}

PerformanceMonitor::~PerformanceMonitor()
{
    stopTimer();
}

void PerformanceMonitor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void PerformanceMonitor::resized()
{
    optionsPanel->setBounds (0, 0, getWidth(), 176);
}
