#include "AudioCueSupport.h"
#include "CueTestSupport.h"
#include "cues/audio/AudioCuePlayer.h"
#include "cues/audio/AudioFadeCue.h"
#include "cues/CueControlCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestMidiPorts.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace cuetest;

namespace
{
// The program's model on the suite's test device, running at the real rate,
// with three cue lists that take MIDI from the suite's port "Cues" and OSC on
// loopback ports of their own. Each list holds groups of an audio cue (a short
// tone), a stop or fade cue aimed at a cue of the list, a cue control cue that
// fires another list, and cues triggered by MIDI and OSC.
struct SoakRig
{
    SoakRig()
    {
        core().addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
        const auto error = core().initialise (2, 2, nullptr, false, "Test Device");
        EXPECT_TRUE (error.isEmpty()) << error;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        device = TestAudioDevice::getLastOpened();

        ports->addInput ("Cues");
        core().useMidiPorts (ports);
        core().getMidiHandler()->createDevicesForAllPorts();
        midiDeviceId = core().getMidiHandler()->getInputDeviceList()->getDevice (0)->getDeviceId();
        core().resumeProcessing();

        if (device != nullptr)
            device->setFreeRunning (true);

        tone = audiocuetest::makeSoxFile (folder, "tone.wav", 0.3, "sine 440", "vol 0.5");

        for (int n = 0; n < 3; ++n)
        {
            auto* list = manager().addCueList();
            list->setMidiTriggerDevice (midiDeviceId);

            for (int port = 41000 + juce::Random::getSystemRandom().nextInt (4000) + n * 10; oscPorts[n] == 0; ++port)
                if (list->connectOscInput (port, true))
                    oscPorts[n] = port;

            for (int c = 0; c < 4; ++c)
                addGroup (*list);

            list->setFirstCueAsNext();
        }

        oscOut.connect ("127.0.0.1", oscPorts[0]);
    }

    ~SoakRig()
    {
        if (device != nullptr)
            device->setFreeRunning (false);

        manager().reset();
        core().suspendProcessing();
    }

    AudioCore& core() { return *data->getAudioCore(); }
    CueListManager& manager() { return *data->getCueListManager(); }

    CueList* anyList() { return manager().getCueList (random.nextInt (manager().getNumCueLists())); }

    Cue* anyChild (CueGroup& group)
    {
        return group.getNumChildren() > 0 ? group.getChild (random.nextInt (group.getNumChildren())) : nullptr;
    }

    void addGroup (CueList& list)
    {
        auto* group = new CueGroup();
        group->setCueNumber (juce::String (random.nextInt (10)));
        list.insertCue (group, random.nextInt (list.getNumChildren() + 1), false);

        auto* audio = new AudioCue();
        group->insertCue (audio, -1, false);
        audio->setAudioFile (*data, tone.getFullPathName());
        audio->setPreWait (random.nextInt (3) * 20);

        switch (random.nextInt (3))
        {
            case 0:
            {
                auto* stop = new AudioStopCue();
                group->insertCue (stop, -1, false);
                stop->setPreWait (random.nextInt (4) * 30);
                stop->setTargetCue (random.nextBool() ? audio->getUid() : anyTargetIn (list));
                break;
            }
            case 1:
            {
                auto* fade = new AudioFadeCue();
                group->insertCue (fade, -1, false);
                fade->setTargetCue (audio->getUid());
                fade->setFadeTime (random.nextInt (4) * 50);
                fade->setFadeAndStop (random.nextBool());
                fade->getLevels()->setMasterLevel (0.3);
                break;
            }
            default:
            {
                auto* control = new CueControlCue();
                group->insertCue (control, -1, false);
                control->setControlAction (random.nextBool() ? CueControlCue::goNext : CueControlCue::fireCue);
                auto* other = anyList();
                control->setExternalListId (other->getUid());
                control->setExternalCueId (anyChild (*other) != nullptr ? anyChild (*other)->getUid() : 0);
                break;
            }
        }

        group->getMidiTrigger().setMessage (controller (1, 20 + random.nextInt (4), 127));
        group->setMidiTriggerActive (true);
        group->getOscTrigger().setAddress ("/cue/" + juce::String (random.nextInt (4)));
        group->setOscTriggerActive (true);
    }

    juce::int32 anyTargetIn (CueList& list)
    {
        auto* child = anyChild (list);
        return child != nullptr ? child->getUid() : 0;
    }

    // One thing a performer or an editor does on the message thread.
    void act()
    {
        auto* list = anyList();

        switch (random.nextInt (9))
        {
            case 0: list->go(); break;
            case 1: list->fireCue (anyChild (*list), random.nextBool()); break;
            case 2:
                if (random.nextInt (8) == 0)
                    manager().stopAllCues();
                break;
            case 3:
            {
                // A top-level cue dragged to another list.
                auto* to = anyList();
                const auto index = list->getNumChildren() > 0 ? random.nextInt (list->getNumChildren()) : -1;

                if (to != list && index >= 0)
                {
                    auto* moving = list->getChild (index);
                    list->removeChildAt (index, false);
                    to->insertCue (moving, random.nextInt (to->getNumChildren() + 1), false);
                }
                break;
            }
            case 4:
                if (auto* cue = anyChild (*list); cue != nullptr && list->getNumChildren() > 2)
                    list->removeCue (cue, true);
                break;
            case 5:
                if (list->getNumChildren() < 8)
                    addGroup (*list);
                break;
            case 6:
            {
                const juce::OSCMessage message (juce::OSCAddressPattern ("/cue/" + juce::String (random.nextInt (4))));
                oscOut.sendToIPAddress ("127.0.0.1", oscPorts[random.nextInt (3)], message);
                break;
            }
            case 7: random.nextBool() ? (void) list->moveNextCueDown() : list->setFirstCueAsNext(); break;
            default:
                // A cue deleted from inside a group, where a stop or fade cue may aim at it.
                if (auto* group = dynamic_cast<CueGroup*> (anyChild (*list)); group != nullptr && group->getNumChildren() > 1)
                    group->removeCue (anyChild (*group), true);
                break;
        }
    }

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    TestAudioDevice* device = nullptr;
    int midiDeviceId = 0;
    int oscPorts[3] {};
    juce::OSCSender oscOut;
    juce::Random random { 43 };
    juce::TemporaryFile folderFile;
    juce::File folder = (folderFile.getFile().createDirectory(), folderFile.getFile());
    juce::File tone;
};
} // namespace

// GO, fires, stops, moves and deletes on the message thread, MIDI from an
// input thread and OSC on loopback, across three lists whose audio cues play
// on the suite's device at its real rate. Nothing may reach a cue that is
// gone (the sanitizer builds check that), and no thread may wait for another
// for good: the message thread must keep going for the whole run.
TEST (CueEngineSoak, GoStopMoveDeleteAndMidiOscFiresAcrossThreeListsWithAudioPlaying)
{
    SoakRig rig;
    ASSERT_NE (rig.device, nullptr);
    ASSERT_EQ (rig.manager().getNumCueLists(), 3);

    std::atomic<bool> stopInput { false };
    std::thread input ([&] {
        for (int n = 0; ! stopInput.load(); ++n)
        {
            rig.ports->inject ("Cues", controller (1, 20 + n % 4, 127));
            juce::Thread::sleep (3);
        }
    });

    const auto seconds = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("KESTRUM_CUE_SOAK_SECONDS", "4").getIntValue());
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    int actions = 0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        rig.act();
        ++actions;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    stopInput.store (true);
    input.join();

    const auto callbacks = rig.device->getNumCallbacks();
    std::printf ("%d actions, %d audio blocks\n", actions, callbacks);
    EXPECT_GT (callbacks, 0);

    // The engine still answers: a fresh cue's MIDI trigger fires through the tick.
    auto* list = rig.manager().getCueList (0);
    auto* fresh = new RecordingCue ("Fresh");
    list->insertCue (fresh, 0, false);
    fresh->getMidiTrigger().setMessage (controller (2, 99, 1));
    fresh->setMidiTriggerActive (true);
    std::thread ([&] { rig.ports->inject ("Cues", controller (2, 99, 1)); }).join();
    EXPECT_TRUE (pumpUntil ([&] { return fresh->begins > 0; }, 5000));
}
