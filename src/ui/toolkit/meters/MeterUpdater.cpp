/*
 * Keeps weak references to the level meters and, once set running, refreshes each live one per
 * timer tick. Meters find it through getInstance and add and remove themselves.
 */
#include "ui/toolkit/meters/MeterUpdater.h"

#include "ui/toolkit/meters/LevelMeter.h"

namespace
{
MeterUpdater* programUpdater = nullptr; // message thread
}

MeterUpdater::MeterUpdater()
{
    // A second updater does not take over, and its destructor leaves the first one in place.
    if (programUpdater == nullptr)
        programUpdater = this;
}

MeterUpdater::~MeterUpdater()
{
    stopTimer();

    if (programUpdater == this)
        programUpdater = nullptr;
}

MeterUpdater* MeterUpdater::getInstance() noexcept
{
    return programUpdater;
}

void MeterUpdater::setRunning (bool shouldRun)
{
    if (shouldRun)
        startTimer (juce::jmax (1, intervalMs));
    else
        stopTimer();
}

void MeterUpdater::registerMeter (LevelMeter* meter)
{
    if (meter == nullptr)
        return;

    // A meter listed twice would be refreshed twice per tick, and its columns would sink twice as
    // fast.
    for (auto& entry : meters)
        if (entry.get() == meter)
            return;

    meters.add (meter);
}

void MeterUpdater::unregisterMeter (LevelMeter* meter)
{
    for (int i = 0; i < meters.size(); ++i)
    {
        if (meters.getReference (i).get() == meter)
        {
            meters.remove (i);
            return;
        }
    }
}

int MeterUpdater::getNumMeters() const
{
    return meters.size();
}

void MeterUpdater::timerCallback()
{
    for (auto& entry : meters)
        if (auto* meter = entry.get())
            meter->updateFromSource();
}
