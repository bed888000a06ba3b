#include "AudioCueSupport.h"
#include "CueTestSupport.h"
#include "cues/audio/AudioCuePlayer.h"
#include "cues/audio/AudioFadeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace audiocuetest;

namespace
{
// One list holding a playing audio cue of a constant file (every sample 0.5)
// and whatever fade or stop cues a test adds.
struct FadeStopTest : public AudioCueFixture
{
    void SetUp() override
    {
        AudioCueFixture::SetUp();
        list = manager.addCueList();
        const auto file = makeSoxFile (folder, "dc.wav", 2.0, "sine 0", "dcshift 0.5");
        audio = cueFor (file).release();
        list->insertCue (audio, -1, false);
        engine.playCue (audio);
    }

    template <typename CueType>
    CueType* add (CueGroup* group = nullptr)
    {
        auto* cue = new CueType();
        (group != nullptr ? group : list)->insertCue (cue, -1, false);
        return cue;
    }

    // The gain heard on an output once a level change has settled: a change
    // ramps across the next block that sounds, so the one after it is read.
    float heardGain (int output)
    {
        const auto heard = playBlocks (engine, 2);
        return heard.size() < 2 ? -1.0f : heard[1].getSample (output, 0) / sample;
    }

    CueListManager manager { data.get() };
    CueList* list = nullptr;
    AudioCue* audio = nullptr;
    float sample = 0.0f;
};
} // namespace

TEST_F (FadeStopTest, AFadeReachesItsLevelsAtItsLastStepAndThenStopsTheTarget)
{
    sample = playBlocks (engine, 1).at (0).getSample (0, 0);
    ASSERT_GT (sample, 0.1f);

    auto* fade = add<AudioFadeCue>();
    fade->setTargetCue (audio->getUid());
    fade->setFadeTime (1000);
    fade->setFadeAndStop (true);
    fade->getLevels()->setLevel (3, 0.25, false);
    fade->start (nullptr);

    for (int step = 1; step <= 100; ++step)
        ASSERT_FALSE (fade->tick (nullptr, nullptr));
    EXPECT_FLOAT_EQ (audio->getPlayer()->getFadePosition(), 0.5f);
    EXPECT_NEAR (heardGain (3), 0.625f, 1e-4f);

    for (int step = 101; step <= 200; ++step)
        ASSERT_FALSE (fade->tick (nullptr, nullptr)) << "step " << step;
    EXPECT_FLOAT_EQ (audio->getPlayer()->getFadePosition(), 1.0f);
    EXPECT_NEAR (heardGain (3), 0.25f, 1e-4f);
    EXPECT_TRUE (audio->getPlayer()->isPlaying());

    EXPECT_TRUE (fade->tick (nullptr, nullptr)) << "step 201";
    EXPECT_FALSE (audio->getPlayer()->isPlaying());
    EXPECT_TRUE (audio->isActionFinished());
}

TEST_F (FadeStopTest, ASecondFadeStartsFromTheFirstOnesCurrentLevels)
{
    sample = playBlocks (engine, 1).at (0).getSample (0, 0);

    auto* down = add<AudioFadeCue>();
    down->setTargetCue (audio->getUid());
    down->setFadeTime (1000);
    down->getLevels()->setMasterLevel (0.0);
    down->start (nullptr);

    for (int step = 0; step < 100; ++step)
        down->tick (nullptr, nullptr);

    auto* up = add<AudioFadeCue>();
    up->setTargetCue (audio->getUid());
    up->setFadeTime (1000);
    up->start (nullptr);
    EXPECT_NEAR (heardGain (0), 0.5f, 1e-4f) << "halfway down when the second fade takes over";

    for (int step = 0; step < 100; ++step)
        up->tick (nullptr, nullptr);
    EXPECT_NEAR (heardGain (0), 0.75f, 1e-4f);
}

TEST_F (FadeStopTest, AnInstantFadeWithFadeAndStopAlsoStopsItsTarget)
{
    auto* fade = add<AudioFadeCue>();
    fade->setTargetCue (audio->getUid());
    fade->setFadeAndStop (true);
    fade->start (nullptr);

    EXPECT_TRUE (fade->tick (nullptr, nullptr));
    EXPECT_FALSE (audio->getPlayer()->isPlaying());
}

TEST_F (FadeStopTest, AStopCueStopsItsTargetOrEveryAudioCueInsideAGroup)
{
    ASSERT_FALSE (playBlocks (engine, 4).empty());
    auto* direct = add<AudioStopCue>();
    direct->setTargetCue (audio->getUid());
    EXPECT_EQ (direct->getDefaultName(), "Stop dc");
    EXPECT_TRUE (direct->tick (nullptr, nullptr));
    EXPECT_FALSE (audio->getPlayer()->isPlaying());
    EXPECT_GT (audio->getPlayerPositionSeconds(), 0.0) << "stopped where it was";

    auto* outer = list->insertNewCue (-1);
    auto* inner = new CueGroup();
    outer->insertCue (inner, -1, false);
    auto* nested = cueFor (folder.getChildFile ("dc.wav")).release();
    inner->insertCue (nested, -1, false);
    engine.playCue (nested);
    ASSERT_FALSE (playBlocks (engine, 4).empty());

    auto* groupStop = add<AudioStopCue>();
    groupStop->setTargetCue (outer->getUid());
    groupStop->tick (nullptr, nullptr);
    EXPECT_FALSE (nested->getPlayer()->isPlaying());
    EXPECT_DOUBLE_EQ (nested->getPlayerPositionSeconds(), 0.0) << "rewound";

    // A stop cue in another list finds nothing.
    engine.playCue (audio);
    auto* elsewhere = manager.addCueList();
    auto* stranger = new AudioStopCue();
    elsewhere->insertCue (stranger, -1, false);
    stranger->setTargetCue (audio->getUid());
    EXPECT_EQ (stranger->getDefaultName(), "Stop Audio Cue");
    EXPECT_TRUE (stranger->tick (nullptr, nullptr));
    EXPECT_TRUE (audio->getPlayer()->isPlaying());
}

// Both fired through the list on the cue engine's timer: the stop comes while
// the audio cue still waits, and the file never starts.
TEST_F (FadeStopTest, AStopCueStopsAnAudioCueThatIsStillInItsPreWait)
{
    auto& programEngine = *data->getAudioCueEngine();
    programEngine.prepareToPlay (48000.0, 256);
    auto* waiting = new AudioCue();
    list->insertCue (waiting, -1, false);
    waiting->setAudioFile (programEngine, folder.getChildFile ("dc.wav").getFullPathName());
    waiting->setPreWait (150);
    auto* stop = add<AudioStopCue>();
    stop->setTargetCue (waiting->getUid());

    list->fireCue (waiting, false);
    list->fireCue (stop, false);
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return stop->isActionFinished(); }));
    EXPECT_FALSE (waiting->getRunningFlag());

    juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // well past the pre-wait
    EXPECT_FALSE (waiting->isActionBegun());
    EXPECT_FALSE (waiting->isPlaying());
    EXPECT_EQ (list->getNumRunningCues(), 0);
}

// A sine riding on an offset (0.25 to 0.75, never near zero, so that a cut
// anywhere leaves a step) played by the program's engine, with its cues fired
// through the list on the cue engine's timer while the test runs the blocks.
// The largest step between neighbouring samples of what is heard, across an
// instant fade to a quarter of the level and the end of the sound, stays near
// the sine's own largest step (0.0033): a cut or a level change taken at a
// block boundary would leave a step of 0.19 or more.
TEST_F (FadeStopTest, NeitherAFadeNorAStopNorTheOutPointLeavesAStepInASine)
{
    auto& programEngine = *data->getAudioCueEngine();
    programEngine.prepareToPlay (48000.0, 256);
    const auto file = makeSoxFile (folder, "hum.wav", 3.0, "sine 100", "vol 0.25 dcshift 0.5");

    enum class End { stopCue, groupStop, outPoint };

    for (auto end : { End::stopCue, End::groupStop, End::outPoint })
    {
        SCOPED_TRACE ((int) end);
        auto* group = list->insertNewCue (-1);
        auto* hum = new AudioCue();
        group->insertCue (hum, -1, false);
        hum->setAudioFile (programEngine, file.getFullPathName());
        hum->setOutPoint (end == End::outPoint ? 0.5 : 2.5);
        auto* fade = add<AudioFadeCue> (group);
        fade->setTargetCue (hum->getUid());
        fade->getLevels()->setMasterLevel (0.25);
        auto* stop = add<AudioStopCue>();
        stop->setTargetCue (end == End::groupStop ? group->getUid() : hum->getUid());

        std::vector<float> heard;
        juce::MidiBuffer midi;
        const auto runBlock = [&] {
            juce::AudioBuffer<float> block (AudioCueEngine::numOutputs, 256);
            programEngine.processBlock (block, midi);
            const auto* samples = block.getReadPointer (0);
            if (! heard.empty() || block.getMagnitude (0, 256) > 0.0f)
                heard.insert (heard.end(), samples, samples + 256);
            juce::Thread::sleep (1); // the read-ahead keeps up, as with a live device
        };

        list->fireCue (hum, false);
        ASSERT_TRUE (cuetest::pumpUntil ([&] { runBlock(); return heard.size() >= 256 * 8; }));
        list->fireCue (fade, false);
        ASSERT_TRUE (cuetest::pumpUntil ([&] { runBlock(); return fade->isActionFinished(); }));

        for (int n = 0; n < 8; ++n)
            runBlock();

        if (end == End::outPoint)
            ASSERT_TRUE (cuetest::pumpUntil ([&] { runBlock(); return ! hum->isPlaying(); }));
        else
            list->fireCue (stop, false);

        ASSERT_TRUE (cuetest::pumpUntil ([&] { runBlock(); return hum->getPlayer() == nullptr || ! hum->getPlayer()->needsBlock(); }));

        for (int n = 0; n < 4; ++n)
            runBlock();

        float largest = 0.0f;
        for (size_t i = 1; i < heard.size(); ++i)
            largest = std::max (largest, std::abs (heard[i] - heard[i - 1]));

        EXPECT_LT (largest, 0.01f);
        EXPECT_EQ (heard.back(), 0.0f);
        ASSERT_GT (heard.size(), 256u * 16);
        list->removeCue (group, true);
    }
}

TEST (AudioFadeCue, StoresTargetFlagAndLevelsInItsOwnTree)
{
    AudioFadeCue fade;
    fade.setTargetCue (-5);
    fade.setFadeAndStop (true);
    fade.getLevels()->setLevel (2, 0.5, false);

    juce::ValueTree tree ("Cue");
    fade.saveState (tree);
    EXPECT_EQ ((juce::int64) tree["TargetCue"], 4294967296LL - 5);
    EXPECT_TRUE (tree.hasProperty ("ChMaster2"));
    EXPECT_FALSE (tree.getChildWithName ("AudioCueLevels").isValid()) << "levels in the cue's own tree";

    std::unique_ptr<Cue> copy (fade.clone());
    auto* fadeCopy = dynamic_cast<AudioFadeCue*> (copy.get());
    ASSERT_NE (fadeCopy, nullptr);
    EXPECT_EQ (fadeCopy->getTargetCueId(), -5);
    EXPECT_TRUE (fadeCopy->getFadeAndStop());
    EXPECT_FLOAT_EQ (fadeCopy->getLevels()->getLevel (2), 0.5f);
    EXPECT_NE (fadeCopy->getUid(), fade.getUid());
}

// "Stop All Cues" also silences files whose cue has finished its action: the
// players of the program's own audio-cue engine stop with the lists.
TEST_F (FadeStopTest, StopAllCuesStopsThePlayersOfTheProgramsEngine)
{
    auto& programEngine = *data->getAudioCueEngine();
    programEngine.prepareToPlay (48000.0, 256);
    auto* playing = new AudioCue();
    list->insertCue (playing, -1, false);
    playing->setAudioFile (programEngine, folder.getChildFile ("dc.wav").getFullPathName());
    ASSERT_TRUE (programEngine.assignPlayer (playing));
    programEngine.playCue (playing);
    ASSERT_TRUE (playing->getPlayer()->isPlaying());

    manager.stopAllCues();
    EXPECT_FALSE (playing->getPlayer()->isPlaying());
}
