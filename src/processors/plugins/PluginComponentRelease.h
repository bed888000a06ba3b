#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Steinberg
{
class FUnknown;
}

// The last references of removed VST3 plug-ins, dropped side by side.
//
// A plug-in built with JUCE on Linux locks its own message thread several
// times while its component is disconnected and destroyed, and that thread
// looks for work once a millisecond: plug-ins deleted one after another cost
// about 3 ms each, nearly all of it waiting, which made closing a project
// slower than loading it. The host's side of each instance (deactivation,
// disconnection, terminate) stays where the instance's destructor puts it, on
// the message thread; only the component's last reference, taken here before
// the instance goes, is dropped on worker threads while the message thread
// deletes the next instance, so that the plug-ins' waits overlap (and a
// plug-in's message thread kept busy by them does not go back to sleep).
//
// Used on the message thread only. Plug-ins of other formats are untouched.
class PluginComponentRelease
{
public:
    PluginComponentRelease() = default;
    ~PluginComponentRelease();

    // Holds the component of a VST3 instance that the caller is about to delete.
    void keep (juce::AudioPluginInstance&);

    // Once the kept instances are deleted: their components go to the workers.
    void handOver();

    // Waits until every handed-over component is released. Messages are
    // dispatched only when the workers stop getting on: a plug-in that has
    // made the message thread its own (one with an editor open) needs it to
    // grant its lock to them.
    void finish();

private:
    void work();

    std::vector<Steinberg::FUnknown*> kept;           // held, instances not yet deleted
    std::deque<Steinberg::FUnknown*> queue;           // guarded by lock
    bool finishing = false;                           // guarded by lock
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<size_t> released { 0 };
    std::atomic<size_t> workersDone { 0 };
    std::vector<std::thread> workers;

    JUCE_DECLARE_NON_COPYABLE (PluginComponentRelease)
};
