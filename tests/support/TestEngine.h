#pragma once

#include "engine/AudioCore.h"
#include "project/DataModule.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"

// A data module whose audio core runs the graph with the given number of
// workers on a test device (null, with a test failure, when it did not open).
struct TestEngine
{
    explicit TestEngine (int numThreads)
        : threadsChosen ((settings.get().setValue ("NumberOfThreads", numThreads), true)),
          device (openTestDevice (core()))
    {
        // The tests look at the workers at work: they run even where this
        // process's CPUs would afford the graph fewer.
        core().getProcessingGraph()->getPlayer().setNumThreads ((size_t) numThreads);
    }

    AudioCore& core() { return *data->getAudioCore(); }

    TemporarySettings settings;
    bool threadsChosen; // before the data module reads the settings
    DataModule::Ptr data { new DataModule (false) };
    TestAudioDevice* device;
};
