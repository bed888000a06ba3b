#include "AudioCueSupport.h"
#include "cues/audio/AudioFadeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"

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

    // The gain heard on an output in the next block that sounds.
    float heardGain (int output)
    {
        const auto heard = playBlocks (engine, 1);
        return heard.empty() ? -1.0f : heard[0].getSample (output, 0) / sample;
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
