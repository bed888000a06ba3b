#include "CueTestSupport.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "support/TestMidiPorts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace cuetest;

namespace
{
// Seconds of the run; KESTRUM_CUE_STRESS_SECONDS shortens it for a quick look.
int stressSeconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("KESTRUM_CUE_STRESS_SECONDS", "20");
    return juce::jmax (1, text.getIntValue());
}

juce::MidiMessage showControlGoAll (int number)
{
    const auto digit = (juce::uint8) ('0' + number % 10);
    const juce::uint8 bytes[] = { 0xf0, 0x7f, 0x7f, 0x02, 0x01, 0x01, digit, 0x00, 0xf7 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

// Aborts the whole binary when the message thread stops making progress: a
// deadlock must fail the run, not hang it until ctest's timeout.
class Watchdog
{
public:
    explicit Watchdog (int limitSeconds)
        : thread ([this, limitSeconds] {
              auto last = beats.load();
              auto lastChange = juce::Time::getMillisecondCounterHiRes();

              while (! finished.load())
              {
                  juce::Thread::sleep (100);
                  const auto now = juce::Time::getMillisecondCounterHiRes();

                  if (beats.load() != last)
                  {
                      last = beats.load();
                      lastChange = now;
                  }
                  else if (now - lastChange > limitSeconds * 1000.0)
                  {
                      std::fprintf (stderr, "The message thread made no progress for %d s: the cue engine is deadlocked\n", limitSeconds);
                      std::abort();
                  }
              }
          })
    {
    }

    ~Watchdog()
    {
        finished.store (true);
        thread.join();
    }

    void beat() noexcept { beats.fetch_add (1); }

private:
    std::atomic<int> beats { 0 };
    std::atomic<bool> finished { false };
    std::thread thread;
};

std::atomic<int> actionsBegun { 0 };

struct CountingCue : public RecordingCue
{
    using RecordingCue::RecordingCue;

    void beginAction (DataModule* data) override
    {
        RecordingCue::beginAction (data);
        actionsBegun.fetch_add (1);
    }
};

struct Rig
{
    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    std::unique_ptr<MidiInputDevice> device;
    CueListManager manager { nullptr };
    juce::Random random { 23 };

    Rig()
    {
        ports->addInput ("Cues");
        device = std::make_unique<MidiInputDevice> (ports, 0);
        device->setEnabled (true);
    }

    // A list on the device, with cues triggered by CC 20 to 23 and numbered
    // for MIDI Show Control; some hold later cues with a post-wait.
    CueList* addList()
    {
        auto* list = manager.addCueList();
        device->addMidiListener (list);

        for (int n = 0; n < 4; ++n)
            addCue (*list, n);

        list->setFirstCueAsNext();
        return list;
    }

    void addCue (CueList& list, int n)
    {
        auto* group = new CueGroup();
        group->setCueNumber (juce::String (n % 10));
        group->setPostWait (random.nextInt (3) * 5);
        list.insertCue (group, random.nextInt (list.getNumChildren() + 1), false);
        group->insertCue (new CountingCue ("Action " + juce::String (n)), 0, false);
        group->getMidiTrigger().setMessage (controller (1, 20 + n % 4, 127));
        group->setMidiTriggerActive (true);
    }

    // What the list's destructor does through the MIDI handler in the program.
    void removeList (int index)
    {
        device->removeMidiListener (manager.getCueList (index));
        manager.removeCueList (index);
    }

    void resetAll()
    {
        for (int i = 0; i < manager.getNumCueLists(); ++i)
            device->removeMidiListener (manager.getCueList (i));

        manager.reset();
        manager.startProcessing();
    }

    CueList* anyList()
    {
        const auto count = manager.getNumCueLists();
        return count > 0 ? manager.getCueList (random.nextInt (count)) : nullptr;
    }

    // One thing a performer or editor does on the message thread.
    void act()
    {
        auto* list = anyList();

        if (list == nullptr)
        {
            addList();
            return;
        }

        switch (random.nextInt (10))
        {
            case 0: manager.fireNextCue(); break;
            case 1: list->go(); break;
            case 2: list->fireCue (list->getChild (random.nextInt (juce::jmax (1, list->getNumChildren()))), random.nextBool()); break;
            case 3: addCue (*list, random.nextInt (10)); break;
            case 4:
                if (list->getNumChildren() > 0)
                    list->removeCue (list->getChild (random.nextInt (list->getNumChildren())), true);
                break;
            case 5: manager.stopAllCues(); break;
            case 6:
                if (manager.getNumCueLists() < 4)
                    addList();
                else
                    removeList (random.nextInt (manager.getNumCueLists()));
                break;
            case 7: manager.armCueList (list, true); break;
            case 8: random.nextBool() ? list->moveNextCueDown() : (list->firePrevious(), true); break;
            default:
                if (random.nextInt (30) == 0)
                    resetAll();
                break;
        }
    }
};
} // namespace

// MIDI and MIDI Show Control from an input thread fire cues on the tick while
// the message thread fires, edits, deletes lists, stops everything and resets
// the manager. Neither thread may wait for the other for good, and nothing may
// reach a cue or list that is gone (the ThreadSanitizer build checks the rest).
TEST (CueEngineStress, MidiFiresOnTheTickWhileTheMessageThreadFiresEditsAndResets)
{
    Rig rig;
    rig.manager.setShowControlEnabled (true);
    rig.manager.setShowControlId (1);

    for (int n = 0; n < 3; ++n)
        rig.addList();

    std::atomic<bool> stopInput { false };
    std::thread input ([&] {
        for (int n = 0; ! stopInput.load(); ++n)
        {
            rig.ports->inject ("Cues", n % 16 == 0 ? showControlGoAll (n / 16) : controller (1, 20 + n % 4, 127));
            juce::Thread::sleep (n % 4 == 0 ? 1 : 0);
        }
    });

    {
        Watchdog watchdog (15);
        const auto end = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 1000.0;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            rig.act();
            watchdog.beat();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            watchdog.beat();
        }

        stopInput.store (true);
        input.join();
    }

    EXPECT_GT (actionsBegun.load(), 0);
    std::printf ("%d actions begun\n", actionsBegun.load());

    // The engine still answers: a fresh list's trigger fires through the tick.
    rig.resetAll();
    auto* list = rig.addList();
    rig.ports->inject ("Cues", controller (1, 20, 127));
    EXPECT_TRUE (pumpUntil ([&] { return rig.manager.getLastFiredCue() != nullptr; }));

    rig.resetAll();
    juce::ignoreUnused (list);
}
