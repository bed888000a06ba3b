#include "AudioCueSupport.h"
#include "CueTestSupport.h"
#include "cues/audio/AudioFadeCue.h"
#include "engine/RealtimeThread.h"
#include "support/AllocationCounter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdarg>
#include <thread>

using namespace audiocuetest;

// This binary also counts mutex locks and file reads on threads marked
// real-time: the entry points below stand in front of glibc's for the whole
// binary, JUCE included, and count before handing on.
// A sanitizer intercepts these entry points itself; there only the heap is
// counted.
#if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
 #define KESTRUM_COUNT_LOCKS_AND_READS 0
#else
 #define KESTRUM_COUNT_LOCKS_AND_READS 1
#endif

namespace
{
std::atomic<bool> countingCalls { false };
std::atomic<std::size_t> realtimeLocks { 0 }, realtimeFileCalls { 0 };

[[maybe_unused]] void countIfRealtime (std::atomic<std::size_t>& counter) noexcept
{
    if (countingCalls.load (std::memory_order_relaxed) && realtime::isCurrentThreadRealtime())
        counter.fetch_add (1, std::memory_order_relaxed);
}

template <typename Function>
Function next (const char* name) noexcept
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

#if KESTRUM_COUNT_LOCKS_AND_READS
extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
        countIfRealtime (realtimeLocks);
        return real (mutex);
    }

    ssize_t read (int fd, void* buffer, size_t count)
    {
        static const auto real = next<ssize_t (*) (int, void*, size_t)> ("read");
        countIfRealtime (realtimeFileCalls);
        return real (fd, buffer, count);
    }

    int open (const char* path, int flags, ...)
    {
        static const auto real = next<int (*) (const char*, int, ...)> ("open");
        countIfRealtime (realtimeFileCalls);
        va_list args;
        va_start (args, flags);
        const auto mode = (flags & O_CREAT) != 0 ? va_arg (args, int) : 0;
        va_end (args);
        return real (path, flags, mode);
    }
}
#endif

// 32 cues play, loop, pause, resume, fade and stop while an audio thread of
// the test's own runs the engine's blocks: that thread never allocates, never
// takes a lock and never touches a file.
TEST_F (AudioCueFixture, ThirtyTwoPlayingCuesCostTheAudioThreadNoAllocationLockOrFileAccess)
{
    // Under a sanitizer only operator new and delete are counted, but the
    // threads still meet, which is what a ThreadSanitizer build checks here.
    const juce::File files[] = {
        makeSoxFile (folder, "a.wav", 3.0, "sine 440"),
        makeSoxFile (folder, "b.flac", 3.0, "sine 440 sine 550"),
        makeSoxFile (folder, "c.ogg", 3.0, "sine 330 sine 660", {}, 44100), // rate-converted
        makeSoxFile (folder, "d.aiff", 0.3, "sine 220"),                    // ends and loops
    };

    std::vector<std::unique_ptr<AudioCue>> cues;
    std::vector<std::unique_ptr<AudioFadeCue>> fades;

    for (int i = 0; i < 32; ++i)
    {
        cues.push_back (cueFor (files[i % 4]));
        cues.back()->setLooping (i % 8 == 3);
        fades.push_back (std::make_unique<AudioFadeCue>());
        fades.back()->getLevels()->setMasterLevel (0.25);
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, audibleBlocks { 0 };

    std::thread audioThread ([&] {
        juce::AudioBuffer<float> buffer (AudioCueEngine::numOutputs, 256);
        juce::MidiBuffer midi;
        realtime::markCurrentThreadRealtime();

        while (running.load())
        {
            buffer.clear();
            engine.processBlock (buffer, midi);
            ++blocks;

            if (buffer.getMagnitude (0, 256) > 0.0f)
                ++audibleBlocks;

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    allocationCounter::setCounting (true);
    countingCalls.store (true);

    for (auto& cue : cues)
        engine.playCue (cue.get());

    for (int round = 0; round < 40; ++round)
    {
        auto& cue = *cues[(size_t) (round * 7) % cues.size()];
        auto* player = cue.getPlayer();

        switch (round % 5)
        {
            case 0: player->beginFadeTo (fades[(size_t) round % fades.size()]->getLevels()); player->setFadePosition (0.5f); break;
            case 1: cue.pause(); break;
            case 2: engine.playCue (&cue); break;
            case 3: cue.setPlayerPosition (0.5); break;
            case 4: player->setFadePosition (1.0f); break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    engine.stopAllPlayers();
    cuetest::pumpMessages();

    // Stopped before the thread ends: its exit frees its own buffers.
    countingCalls.store (false);
    allocationCounter::setCounting (false);
    running.store (false);
    audioThread.join();

    EXPECT_GT (blocks.load(), 50);
    EXPECT_GT (audibleBlocks.load(), 20);
    EXPECT_EQ (allocationCounter::getRealtimeAllocations(), 0u);
    EXPECT_EQ (allocationCounter::getRealtimeFrees(), 0u);
    EXPECT_EQ (realtimeLocks.load(), 0u);
    EXPECT_EQ (realtimeFileCalls.load(), 0u);
}
