/*
 * Polls the data module's processing load every half second while the sampler exists.
 */
#include "project/LoadSampler.h"
#include "project/DataModule.h"

LoadSampler::LoadSampler (DataModule& data)
    : dataModule (data)
{
    startTimer (periodMs);
}

LoadSampler::~LoadSampler()
{
    stopTimer();
}

void LoadSampler::timerCallback()
{
    dataModule.sampleProcessingLoad();
}
