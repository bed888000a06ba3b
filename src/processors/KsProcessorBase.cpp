#include "KsProcessorBase.h"

KsProcessorBase::KsProcessorBase (DataModule& data, const BusesProperties& buses)
    : juce::AudioProcessor (buses), dataModule (data)
{
}

KsProcessorBase::KsProcessorBase (DataModule& data)
    : juce::AudioProcessor(), dataModule (data)
{
}

KsProcessorBase::~KsProcessorBase()
{
    masterReference.clear();
}

void KsProcessorBase::setName (const juce::String& newName, bool notify)
{
    name = newName;

    if (notify)
        sendChangeMessage();
}

void KsProcessorBase::setListenFlag (bool shouldListen)
{
    listening.store (shouldListen);
}

void KsProcessorBase::setIsolated (bool shouldBeIsolated, bool updateControllers)
{
    juce::ignoreUnused (updateControllers);
    isolated.store (shouldBeIsolated);
}
