#include "processors/plugins/PluginComponentRelease.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <chrono>
#include <system_error>

namespace
{
    // The workers mostly wait for the plug-ins, so more of them than cores
    // would still help, but each one costs a start and a join.
    constexpr size_t maxWorkers = 8;

    struct ComponentOf final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

        Steinberg::Vst::IComponent* component = nullptr;
    };
} // namespace

PluginComponentRelease::~PluginComponentRelease()
{
    handOver();
    finish();
}

void PluginComponentRelease::keep (juce::AudioPluginInstance& instance)
{
    ComponentOf visitor;
    instance.getExtensions (visitor);

    if (visitor.component == nullptr)
        return;

    visitor.component->addRef();
    kept.push_back (visitor.component);
}

void PluginComponentRelease::handOver()
{
    if (kept.empty())
        return;

    {
        const std::lock_guard<std::mutex> sl (lock);
        queue.insert (queue.end(), kept.begin(), kept.end());
    }

    kept.clear();
    wake.notify_one();

    // One worker more per hand-over, up to the limit: a single plug-in gets
    // one thread, a rig gets them all at once.
    if (workers.size() < maxWorkers)
    {
        try
        {
            workers.emplace_back ([this] { work(); });
        }
        catch (const std::system_error&)
        {
            // The workers there are take this one's share; with none,
            // finish() releases what is left itself.
        }
    }
}

void PluginComponentRelease::work()
{
    for (;;)
    {
        Steinberg::FUnknown* component = nullptr;

        {
            std::unique_lock<std::mutex> sl (lock);
            wake.wait (sl, [this] { return ! queue.empty() || finishing; });

            if (queue.empty())
                break;

            component = queue.front();
            queue.pop_front();
        }

        component->release();
        ++released;
    }

    ++workersDone;
}

void PluginComponentRelease::finish()
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        finishing = true;
    }

    wake.notify_all();

    if (workers.empty())
    {
        work();
        return;
    }

    // Plug-ins let go of their components every millisecond or so. Messages
    // are dispatched only when none has for a while: a plug-in that has made
    // the message thread its own waits for it to grant its lock, and every
    // other message is better left until the close is over.
    using Clock = std::chrono::steady_clock;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    auto seen = released.load();
    auto lastProgress = Clock::now();

    while (workersDone.load() < workers.size())
    {
        std::this_thread::sleep_for (std::chrono::microseconds (200));

        if (const auto count = released.load(); count != seen)
        {
            seen = count;
            lastProgress = Clock::now();
        }
        else if (Clock::now() - lastProgress > std::chrono::milliseconds (20) && mm != nullptr && mm->isThisTheMessageThread())
        {
            mm->runDispatchLoopUntil (0);
        }
    }

    for (auto& worker : workers)
        worker.join();

    workers.clear();
}
