#include "AudioCueSupport.h"
#include "CueTestSupport.h"
#include "cues/CueFactory.h"
#include "cues/audio/AudioCuePlayer.h"
#include "cues/audio/AudioFileCheck.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"

#include <cmath>
#include <cstring>
#include <string>
#include <functional>
#include <limits>
#include <thread>

using namespace audiocuetest;

using AudioCueEngineTest = AudioCueFixture;

TEST_F (AudioCueEngineTest, ChoosingAFileNamesTheCueAndSetsTheOutPointToTheLength)
{
    const auto file = makeSoxFile (folder, "Intro.wav", 0.5, "sine 440");
    AudioCue cue;
    cue.setAudioFile (engine, file.getFullPathName());

    EXPECT_EQ (cue.getName(), "Intro");
    EXPECT_DOUBLE_EQ (cue.getOutPoint(), 0.5);
    EXPECT_EQ (cue.getDurationMs(), 500);
    EXPECT_EQ (cue.getPlayer(), nullptr) << "the player is given back after the file was measured";

    AudioCue missing;
    missing.setAudioFile (engine, folder.getChildFile ("Gone.wav").getFullPathName());
    EXPECT_EQ (missing.getName(), "Gone");
    EXPECT_DOUBLE_EQ (missing.getOutPoint(), 0.0);
    EXPECT_FALSE (missing.isLoaded());
    EXPECT_TRUE (missing.getFileProblem().contains ("does not exist"));

    // Bound to a player whose open failed, as the cue's Source page binds
    // one: the page's next look finds the file as it is now, and a file that
    // came back opens.
    EXPECT_TRUE (engine.assignPlayer (&missing));
    EXPECT_FALSE (missing.isLoaded());
    ASSERT_TRUE (folder.getChildFile ("Gone.wav").createDirectory());
    EXPECT_TRUE (engine.assignPlayer (&missing));
    missing.getFileLength();
    EXPECT_TRUE (missing.getFileProblem().contains ("is a folder")) << missing.getFileProblem();
    ASSERT_TRUE (folder.getChildFile ("Gone.wav").deleteFile() && file.copyFileTo (folder.getChildFile ("Gone.wav")));
    EXPECT_TRUE (engine.assignPlayer (&missing));
    EXPECT_TRUE (missing.isLoaded());
    EXPECT_DOUBLE_EQ (missing.getFileLength(), 0.5);
    EXPECT_TRUE (missing.getFileProblem().isEmpty()) << missing.getFileProblem();
    missing.getPlayer()->release (true);

    // A file with a known extension that is no audio file.
    const auto damaged = folder.getChildFile ("Damaged.flac");
    damaged.replaceWithText ("not audio");
    AudioCue unreadable;
    unreadable.setAudioFile (engine, damaged.getFullPathName());
    EXPECT_TRUE (unreadable.getFileProblem().contains ("cannot be read"));
    EXPECT_DOUBLE_EQ (unreadable.getOutPoint(), 0.0);
    EXPECT_TRUE (engine.assignPlayer (&unreadable));
    engine.playCue (&unreadable);
    EXPECT_TRUE (playBlocks (engine, 1, 256, 20).empty()) << "plays nothing";
    EXPECT_TRUE (file.existsAsFile());
}

// A damaged header can claim any sample rate: the rate converter would need
// hundreds of megabytes per channel to bring such a file to the device rate.
TEST_F (AudioCueEngineTest, AFileWhoseHeaderClaimsAnAbsurdRateIsNotLoaded)
{
    const auto file = makeSoxFile (folder, "Rate.wav", 0.5, "sine 440 sine 220");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const std::string header (static_cast<const char*> (bytes.getData()), 64);
    const auto fmt = header.find ("fmt ");
    ASSERT_NE (fmt, std::string::npos);
    const juce::uint32 absurd = 0x7fffffff; // the rate field, little-endian
    std::memcpy (static_cast<char*> (bytes.getData()) + fmt + 12, &absurd, 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    AudioCue cue;
    cue.setAudioFile (engine, file.getFullPathName());
    EXPECT_TRUE (engine.assignPlayer (&cue));
    engine.playCue (&cue);
    playBlocks (engine, 1, 256, 50);
    EXPECT_FALSE (cue.isLoaded());
    EXPECT_TRUE (cue.getFileProblem().contains ("cannot be read")) << cue.getFileProblem();
}

// Output i takes file channel i mod the file's channel count, at master × level i.
TEST_F (AudioCueEngineTest, SpreadsTheFileChannelsOverTheOutputsAtTheirOwnGains)
{
    const struct
    {
        const char* name;
        const char* generators;
    } cases[] = {
        { "mono.wav", "sine 440" },
        { "stereo.aiff", "sine 440 square 330" },
        { "four.flac", "sine 440 square 330 sine 220 sawtooth 110" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = makeSoxFile (folder, c.name, 0.5, c.generators);
        const auto expected = readWhole (file);
        auto cue = cueFor (file);
        cue->getLevels()->setMasterLevel (0.5);

        for (int i = 0; i < 16; ++i)
            cue->getLevels()->setLevel (i, (i + 1) / 16.0, false);

        engine.playCue (cue.get());
        const auto heard = playBlocks (engine, 1);
        ASSERT_EQ (heard.size(), 1u);

        for (int out = 0; out < 16; ++out)
        {
            const auto gain = (float) (0.5 * (out + 1) / 16.0);
            const auto channel = out % expected.getNumChannels();

            for (int s = 0; s < 256; ++s)
                ASSERT_FLOAT_EQ (heard[0].getSample (out, s), expected.getSample (channel, s) * gain) << "output " << out << " sample " << s;
        }

        cue->stopPlayer();
    }
}

TEST_F (AudioCueEngineTest, ThePoolGrowsTo64AndRefusesThe65th)
{
    const auto file = makeSoxFile (folder, "long.wav", 2.0, "sine 440");
    std::vector<std::unique_ptr<AudioCue>> cues;

    for (int i = 0; i < AudioCueEngine::maxPlayers; ++i)
    {
        cues.push_back (cueFor (file));
        engine.playCue (cues.back().get());
    }

    EXPECT_EQ (engine.getNumPlayers(), 64);

    AudioCue extra;
    extra.setAudioFile (engine, file.getFullPathName());
    EXPECT_FALSE (engine.assignPlayer (&extra));
    EXPECT_EQ (extra.getPlayer(), nullptr);

    // StopOthers stops every other player, playing or not.
    cues[0]->setStopOthers (true);
    engine.playCue (cues[0].get());
    for (size_t i = 1; i < cues.size(); ++i)
        EXPECT_FALSE (cues[i]->getPlayer()->isPlaying());
    EXPECT_TRUE (cues[0]->getPlayer()->isPlaying());
}

TEST_F (AudioCueEngineTest, PauseKeepsThePositionAndTheOutPointEndsPlay)
{
    const auto file = makeSoxFile (folder, "clip.ogg", 1.0, "sine 440");
    auto cue = cueFor (file);
    cue->setOutPoint (0.2);
    engine.playCue (cue.get());
    ASSERT_EQ (playBlocks (engine, 10).size(), 10u);

    cue->pause();
    const auto pausedAt = cue->getPlayerPositionSeconds();
    EXPECT_NEAR (pausedAt, 10 * 256 / 48000.0, 1e-9);
    EXPECT_TRUE (playBlocks (engine, 1, 256, 20).empty()) << "a paused player is silent";

    cue->play(); // the preview button resumes as a GO does
    EXPECT_FALSE (playBlocks (engine, 1).empty());
    EXPECT_GT (cue->getPlayerPositionSeconds(), pausedAt) << "resumed, not restarted";

    // 0.2 s is 37.5 blocks: the block that reaches it is heard to it.
    EXPECT_EQ (playBlocks (engine, 100, 256, 400).size(), 38u - 11u);
    EXPECT_TRUE (cue->getPlayer()->isFinishing());
    EXPECT_TRUE (cuetest::pumpUntil ([&] { return cue->isActionFinished() && ! cue->getPlayer()->isActive(); }));
}

namespace
{
// Every frame the engine puts on output 0, block after block of `blockSize`,
// until `frames` were heard. A silent block is a starved one (the read-ahead
// behind the test, which runs blocks far faster than a device): it moves
// nothing and is left out.
std::vector<float> playFrames (AudioCueEngine& engine, int frames, int blockSize)
{
    std::vector<float> heard;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (AudioCueEngine::numOutputs, blockSize);

    for (int i = 0; i < 5000 && (int) heard.size() < frames; ++i)
    {
        block.clear();
        engine.processBlock (block, midi);
        juce::Thread::sleep (1);

        if (block.getMagnitude (0, blockSize) > 0.0f)
            heard.insert (heard.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    return heard;
}

// The region [first, first + length) of output 0's channel of a file, looped
// and converted to 48 kHz as the rate converter converts it, from the
// region's first frame on.
std::vector<float> loopedAndConverted (const juce::AudioBuffer<float>& file, double fileRate, int first, int length, int frames)
{
    juce::AudioBuffer<float> region (1, length);
    region.copyFrom (0, 0, file, 0, first, length);
    juce::MemoryAudioSource looped (region, false, true);
    juce::ResamplingAudioSource converter (&looped, false, 1);
    converter.setResamplingRatio (fileRate / 48000.0);
    converter.prepareToPlay (2048, 48000.0);
    juce::AudioBuffer<float> out (1, frames);
    converter.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, frames));
    return { out.getReadPointer (0), out.getReadPointer (0) + frames };
}
} // namespace

// A looping cue goes on with the in point's first frame right after the out
// point's last, inside the block that reaches it: what is heard is the loop's
// frames over and over, sample for sample, at any block size (one that
// divides neither the loop nor the file), and a file at another rate is heard
// as its loop converted without a seam: what the rate converter gives for the
// region repeated without end.
TEST_F (AudioCueEngineTest, ALoopingCueGoesOnAtTheInPointInsideTheBlockThatReachesTheOutPoint)
{
    const struct
    {
        int fileRate;
        int blockSize;
    } cases[] = { { 48000, 256 }, { 48000, 1024 }, { 48000, 100 }, { 44100, 256 }, { 44100, 1000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("a " + std::to_string (c.fileRate) + " Hz file in blocks of " + std::to_string (c.blockSize));
        engine.prepareToPlay (48000.0, c.blockSize);
        const auto file = makeSoxFile (folder, "loop" + juce::String (c.fileRate) + ".wav", 0.5, "sine 440", "vol 0.5", c.fileRate);
        const auto expected = readWhole (file);
        auto cue = cueFor (file);
        const auto first = 300, length = 1000; // frames of the file
        cue->setLooping (true);
        cue->setOutPoint ((first + length) / (double) c.fileRate);
        cue->setInPoint (first / (double) c.fileRate);
        engine.playCue (cue.get());

        const auto passes = 7;
        const auto deviceLength = (int) std::ceil (length * 48000.0 / c.fileRate);
        const auto heard = playFrames (engine, passes * deviceLength, c.blockSize);
        ASSERT_GE ((int) heard.size(), passes * deviceLength);
        cue->stopPlayer();

        const auto wanted = c.fileRate == 48000 ? std::vector<float>() : loopedAndConverted (expected, c.fileRate, first, length, (int) heard.size());
        int mismatches = 0, firstMismatch = -1;

        for (int k = 0; k < passes * deviceLength; ++k)
        {
            const auto should = c.fileRate == 48000 ? expected.getSample (0, first + k % length) : wanted[(size_t) k];

            if (heard[(size_t) k] != should && mismatches++ == 0)
                firstMismatch = k;
        }

        EXPECT_EQ (mismatches, 0) << "first at frame " << firstMismatch % deviceLength << " of pass " << firstMismatch / deviceLength;
    }
}

// A cue that ends is heard to its out point, every frame of it, whatever
// the block size; its last 5 ms fade out to the out point, and nothing
// follows it.
TEST_F (AudioCueEngineTest, ACueThatEndsIsHeardToItsOutPointInEveryBlockSize)
{
    const auto file = makeSoxFile (folder, "end.wav", 0.5, "sine 440", "vol 0.5 dcshift 0.25");
    const auto expected = readWhole (file);
    const auto fade = juce::roundToInt (AudioCuePlayer::endFadeSeconds * 48000);

    for (auto blockSize : { 256, 1024, 100 })
    {
        for (auto out : { 0.5, 7001 / 48000.0 })
        {
            SCOPED_TRACE ("blocks of " + std::to_string (blockSize) + ", out point " + std::to_string (out));
            engine.prepareToPlay (48000.0, blockSize);
            auto cue = cueFor (file);
            cue->setOutPoint (out);
            cue->setInPoint (300 / 48000.0);
            engine.playCue (cue.get());

            const auto length = (int) std::lround (out * 48000) - 300;
            const auto heard = playFrames (engine, length, blockSize);
            ASSERT_GE ((int) heard.size(), length);

            int mismatches = 0;
            for (int k = 0; k < length - fade; ++k)
                mismatches += heard[(size_t) k] != expected.getSample (0, 300 + k);
            EXPECT_EQ (mismatches, 0);

            // The fade: each frame a little quieter relative to the file's,
            // the last still sounding, everything after it silent.
            for (int k = length - fade; k < length; ++k)
                ASSERT_NEAR (heard[(size_t) k], expected.getSample (0, 300 + k) * (float) (length - k) / (float) fade, 1.0e-4f) << "frame " << k;

            EXPECT_NE (heard[(size_t) length - 1], 0.0f);
            for (size_t k = (size_t) length; k < heard.size(); ++k)
                ASSERT_EQ (heard[k], 0.0f) << "frame " << k << " after the out point";

            juce::MidiBuffer midi;
            juce::AudioBuffer<float> after (AudioCueEngine::numOutputs, blockSize);
            for (int b = 0; b < 4; ++b)
            {
                after.clear();
                engine.processBlock (after, midi);
                ASSERT_EQ (after.getMagnitude (0, blockSize), 0.0f) << "block " << b << " after the out point";
            }

            EXPECT_TRUE (cuetest::pumpUntil ([&] { return cue->isActionFinished() && ! cue->getPlayer()->isActive(); }));
        }
    }
}

TEST_F (AudioCueEngineTest, WithTheInPointAtTheOutPointNothingIsHeardAndProgressIsZero)
{
    const auto file = makeSoxFile (folder, "short.wav", 0.5, "sine 440");
    auto cue = cueFor (file);
    cue->setOutPoint (0.25);
    cue->setInPoint (0.25);
    EXPECT_EQ (cue->getProgress(), 0.0f) << "no division by out - in = 0";

    engine.playCue (cue.get());
    EXPECT_TRUE (playBlocks (engine, 1, 256, 50).empty());
    EXPECT_TRUE (cuetest::pumpUntil ([&] { return cue->isActionFinished() && ! cue->getPlayer()->isActive(); }));
    EXPECT_EQ (cue->getProgress(), 0.0f);
}

// A cue whose player is already bound, stepped where no engine can be reached
// (a list without a data module): the bound player plays it.
TEST_F (AudioCueEngineTest, ABoundCueSteppedWithoutAnEnginePlaysOnItsOwnPlayer)
{
    const auto file = makeSoxFile (folder, "Bound.wav", 0.5, "sine 440");
    auto cue = cueFor (file);
    cue->setStopOthers (true); // the other players are the engine's: out of reach
    ASSERT_TRUE (cue->isLoaded());

    EXPECT_FALSE (cue->tick (nullptr, nullptr));
    EXPECT_TRUE (cue->getPlayer()->isPlaying());
    EXPECT_FALSE (playBlocks (engine, 1).empty());
}

namespace
{
// Counts the cue engine's timer passes (ticks and prompt passes), so that a
// test can wait, without running the message loop, for a pass that began
// after a GO arrived.
struct PassCountingManager : public CueListManager
{
    explicit PassCountingManager (DataModule* data) : CueListManager (data, false) { startProcessing(); }
    ~PassCountingManager() override { stopProcessing(); }

    void hiResTimerCallback() override { ++begun; CueListManager::hiResTimerCallback(); ++ended; }
    void promptPass() override { ++begun; CueListManager::promptPass(); ++ended; }

    // A MIDI GO from another thread, as the MIDI input thread sends it; back
    // once a timer pass that began after it has ended. The message loop does
    // not run meanwhile.
    bool goAndWaitForThePass (CueList& list, const juce::MidiMessage& message)
    {
        std::thread input ([&] { list.midiMessageReceived (nullptr, message); });
        input.join();
        const auto passBefore = begun.load();

        for (int waited = 0; ended.load() <= passBefore; ++waited)
        {
            if (waited > 10000)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return true;
    }

    std::atomic<int> begun { 0 }, ended { 0 };
};
} // namespace

// A MIDI GO of an audio cue whose player is loaded (played once, stopped)
// sounds in the first block after the timer pass that took the GO, while the
// message thread does not run at all. When the message thread then starts the
// cue, it takes the sounding player over: the file goes on, it does not start
// again. A cue with a pre-wait waits for it, and a GO dropped by "Stop All
// Cues" before the message thread took it ends what it set sounding.
TEST_F (AudioCueEngineTest, AMidiGoOfALoadedCueSoundsInTheNextBlockWithoutTheMessageThread)
{
    const auto file = makeSoxFile (folder, "go.wav", 2.0, "sine 440 sine 660", "vol 0.5");
    const auto expected = readWhole (file);
    auto& goEngine = *data->getAudioCueEngine();
    goEngine.prepareToPlay (48000.0, 256);
    PassCountingManager manager (data.get());
    auto* list = manager.addCueList();
    auto* cue = new AudioCue();
    cue->setAudioFile (*data, file.getFullPathName());
    list->insertCue (cue, -1, false);
    const auto goMessage = juce::MidiMessage::controllerEvent (1, 21, 127);
    cue->getMidiTrigger().setMessage (goMessage);
    cue->setMidiTriggerActive (true);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (AudioCueEngine::numOutputs, 256);
    const auto runBlock = [&] {
        block.clear();
        goEngine.processBlock (block, midi);
    };
    // Whether the block carries the file's frames from `frame` on, both channels.
    const auto carries = [&] (int frame) {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                if (std::abs (block.getSample (ch, i) - expected.getSample (ch, frame + i)) > 1.0e-6f)
                    return false;

        return true;
    };
    // Stopped, and idle blocks run (as a device runs them) until the player
    // is cued again and its read-ahead has had time to refill.
    const auto stopAndSettle = [&] {
        manager.stopAllCues();
        int settled = 0;
        return cuetest::pumpUntil ([&] {
            runBlock();
            juce::Thread::sleep (1);
            settled = cue->getPlayer()->isCued() && ! cue->getRunningFlag() ? settled + 1 : 0;
            return settled >= 50;
        });
    };

    // The first GO binds a player and opens the file on the message thread.
    ASSERT_TRUE (manager.goAndWaitForThePass (*list, goMessage));
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return cue->getPlayer() != nullptr && cue->getPlayer()->isPlaying(); }));
    ASSERT_TRUE (stopAndSettle());

    ASSERT_TRUE (manager.goAndWaitForThePass (*list, goMessage));
    runBlock();
    EXPECT_TRUE (carries (0)) << "the first block after the pass sounds from the in point";
    EXPECT_FALSE (cue->getRunningFlag()) << "the message thread has not started the cue yet";

    for (int b = 1; b < 4; ++b)
    {
        runBlock();
        EXPECT_TRUE (carries (b * 256)) << "block " << b;
    }

    ASSERT_TRUE (cuetest::pumpUntil ([&] { return cue->getRunningFlag() && cue->getPlayer()->isPlaying(); }));
    EXPECT_FALSE (cue->isActionFinished());

    for (int b = 4; b < 8; ++b)
    {
        runBlock();
        EXPECT_TRUE (carries (b * 256)) << "block " << b << " goes on after the message thread took the player over";
    }

    // A pre-wait is waited for: nothing sounds before the message thread ran.
    ASSERT_TRUE (stopAndSettle());
    cue->setPreWait (20);
    ASSERT_TRUE (manager.goAndWaitForThePass (*list, goMessage));
    runBlock();
    EXPECT_EQ (block.getMagnitude (0, 256), 0.0f) << "silent during the pre-wait";
    ASSERT_TRUE (cuetest::pumpUntil ([&] { runBlock(); return block.getMagnitude (0, 256) > 0.0f; }));
    cue->setPreWait (0);

    // Before the message thread took the GO, Stop All Cues, or the cue moved
    // to another list: the GO does not start the cue, and the sound the pass
    // set going fades out with the next block.
    auto* otherList = manager.addCueList();
    const std::pair<const char*, std::function<void()>> dropped[] = {
        { "Stop All Cues", [&] { manager.stopAllCues(); } },
        { "moved to another list", [&] { list->removeCue (cue, false); otherList->insertCue (cue, -1, false); } },
    };

    for (const auto& [what, drop] : dropped)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (stopAndSettle());
        ASSERT_TRUE (manager.goAndWaitForThePass (*list, goMessage));
        runBlock();
        ASSERT_TRUE (carries (0));
        drop();
        runBlock();
        EXPECT_NEAR (block.getSample (0, 0), expected.getSample (0, 256), 1.0e-6f) << "the fade begins where the sound was";
        EXPECT_EQ (block.getMagnitude (0, 240, 16), 0.0f) << "and ends within the block";
        cuetest::pumpMessages();

        for (int b = 0; b < 20; ++b)
        {
            runBlock();
            EXPECT_EQ (block.getMagnitude (0, 256), 0.0f) << "block " << b;
        }

        EXPECT_FALSE (cue->getRunningFlag());
        EXPECT_FALSE (cue->isPlaying());
    }
}

TEST (AudioCueLevelMatrix, AppendsPastTheEndAndKeepsValuesMissingFromAStoredTree)
{
    AudioCueLevelMatrix levels;
    levels.setLevel (20, 0.5, false);
    EXPECT_EQ (levels.getNumLevels(), 17);
    EXPECT_FLOAT_EQ (levels.getLevel (16), 0.5f);
    EXPECT_FLOAT_EQ (levels.getLevel (20), 0.0f);
    levels.setLevel (-1, 0.1, false);
    EXPECT_EQ (levels.getNumLevels(), 17);

    levels.setLevel (15, 0.25, false);
    juce::ValueTree stored ("AudioCueLevels");
    stored.setProperty ("MasterLevel", 0.5, nullptr);
    stored.setProperty ("ChMaster0", 0.75, nullptr);
    levels.loadState (stored);
    EXPECT_DOUBLE_EQ (levels.getMasterLevel(), 0.5);
    EXPECT_FLOAT_EQ (levels.getGain (0), 0.375f);
    EXPECT_FLOAT_EQ (levels.getLevel (15), 0.25f);

    AudioCueLevelMatrix copy;
    copy.setLevel (5, 0.125, false);
    copy.copyFrom (&levels);
    EXPECT_EQ (copy.getNumLevels(), 16);
    EXPECT_DOUBLE_EQ (copy.getMasterLevel(), 0.5);
    EXPECT_FLOAT_EQ (copy.getLevel (0), 0.75f);
    EXPECT_FLOAT_EQ (copy.getLevel (5), 1.0f);
    levels.copyFrom (&copy);
    EXPECT_FLOAT_EQ (levels.getLevel (16), 0.5f) << "a level the source lacks keeps its value";
}

TEST (AudioCueLevelMatrix, AStoredLevelThatIsNotANumberKeepsTheCurrentValue)
{
    AudioCueLevelMatrix levels;
    levels.setLevel (1, 0.5, false);
    levels.setLevel (2, 0.25, false);

    juce::ValueTree stored ("AudioCueLevels");
    stored.setProperty ("MasterLevel", std::numeric_limits<double>::quiet_NaN(), nullptr);
    stored.setProperty ("ChMaster0", 0.75, nullptr);
    stored.setProperty ("ChMaster1", std::numeric_limits<double>::infinity(), nullptr);
    stored.setProperty ("ChMaster2", 1.0e300, nullptr); // finite as a double, infinite as a gain
    stored.setProperty ("ChMaster3", "nan", nullptr);   // as it comes back from XML
    levels.loadState (stored);

    EXPECT_DOUBLE_EQ (levels.getMasterLevel(), 1.0);
    EXPECT_FLOAT_EQ (levels.getLevel (0), 0.75f);
    EXPECT_FLOAT_EQ (levels.getLevel (1), 0.5f);
    EXPECT_FLOAT_EQ (levels.getLevel (2), 0.25f);
    EXPECT_FLOAT_EQ (levels.getLevel (3), 1.0f);

    for (int i = 0; i < AudioCueLevelMatrix::defaultNumLevels; ++i)
        EXPECT_TRUE (std::isfinite (levels.getGain (i))) << "output " << i;
}

// A stored level beyond what the faders offer (0 to 2) is limited to their
// range: a master and a level of 3e38 each used to multiply to an infinite
// gain on the output.
TEST (AudioCueLevelMatrix, StoredLevelsOutsideTheFaderRangeAreLimitedToIt)
{
    struct Case
    {
        juce::var stored;
        float expected;
    } cases[] = {
        { 3.0e38, 2.0f }, { 2.5, 2.0f }, { -0.5, 0.0f }, { -3.0e38, 0.0f }, { "7", 2.0f }, { 1.5, 1.5f }, { 0.0, 0.0f },
    };

    for (auto& c : cases)
    {
        AudioCueLevelMatrix levels;
        juce::ValueTree stored ("AudioCueLevels");
        stored.setProperty ("MasterLevel", c.stored, nullptr);
        stored.setProperty ("ChMaster0", c.stored, nullptr);
        levels.loadState (stored);

        EXPECT_FLOAT_EQ ((float) levels.getMasterLevel(), c.expected) << c.stored.toString();
        EXPECT_FLOAT_EQ (levels.getLevel (0), c.expected) << c.stored.toString();
        EXPECT_FLOAT_EQ (levels.getGain (0), c.expected * c.expected) << c.stored.toString();
    }
}

TEST (AudioCue, AStoredPointThatIsNotANumberOrNegativeReadsAsZero)
{
    AudioCue cue;
    juce::ValueTree stored ("Cue");
    stored.setProperty ("AudioFileDuration", "garbage", nullptr);
    stored.setProperty ("AudioInPoint", std::numeric_limits<double>::quiet_NaN(), nullptr);
    stored.setProperty ("AudioOutPoint", -2.0, nullptr);
    cue.loadState (stored, false);
    EXPECT_DOUBLE_EQ (cue.getInPoint(), 0.0);
    EXPECT_DOUBLE_EQ (cue.getOutPoint(), 0.0);
    EXPECT_EQ (cue.getDurationMs(), 0);

    stored.setProperty ("AudioFileDuration", (juce::int64) 3000, nullptr);
    stored.setProperty ("AudioInPoint", "1.5", nullptr);
    stored.setProperty ("AudioOutPoint", std::numeric_limits<double>::infinity(), nullptr);
    cue.loadState (stored, false);
    EXPECT_DOUBLE_EQ (cue.getInPoint(), 1.5);
    EXPECT_DOUBLE_EQ (cue.getOutPoint(), 4.5) << "a damaged out point falls back to in point + duration";
}

TEST (AudioCue, StoresItsStateAndCopiesWithANewUid)
{
    AudioCue cue;
    juce::ValueTree stored ("Cue");
    stored.setProperty ("AudioFileName", "/shows/a.wav", nullptr);
    stored.setProperty ("AudioFileDuration", (juce::int64) 3000, nullptr);
    stored.setProperty ("AudioInPoint", 1.0, nullptr);
    stored.setProperty ("AudioOutPoint", 0.0, nullptr);
    cue.loadState (stored, false);
    EXPECT_DOUBLE_EQ (cue.getOutPoint(), 4.0) << "a stored out point of 0 is in point + duration";

    cue.setLooping (true);
    std::unique_ptr<Cue> copy (cue.clone());
    auto* audioCopy = dynamic_cast<AudioCue*> (copy.get());
    ASSERT_NE (audioCopy, nullptr);
    EXPECT_NE (audioCopy->getUid(), cue.getUid());
    EXPECT_TRUE (audioCopy->getLooping());
    EXPECT_EQ (audioCopy->getAudioFileName(), "/shows/a.wav");

    std::unique_ptr<Cue> made (CueFactory::createCue (AudioCue::typeIdValue));
    EXPECT_NE (dynamic_cast<AudioCue*> (made.get()), nullptr);

    AudioCue fresh;
    EXPECT_TRUE (fresh.tick (nullptr, nullptr)) << "a cue without a file finishes at once";
    fresh.setInPoint (2.0);
    EXPECT_DOUBLE_EQ (fresh.getInPoint(), 0.0) << "no in point past an unknown length";
    EXPECT_FLOAT_EQ (fresh.getProgress(), 0.0f);
}

// The points stay inside the part of the file that plays, whether or not a
// player holds the file: without one the file's measured length stands in,
// so a cue whose stored out point is still 0 ("to the end") can move its in
// point.
TEST_F (AudioCueEngineTest, TheInAndOutPointsStayWithinTheFileWithOrWithoutAPlayer)
{
    const auto file = makeSoxFile (folder, "points.wav", 2.5, "sine 440");
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    const struct
    {
        bool in;
        double seconds, expectedIn, expectedOut;
    } steps[] = {
        { true, 1.0, 1.0, 2.5 },   { true, -1.0, 0.0, 2.5 },  { true, 3.0, 2.5, 2.5 },
        { true, 1.0, 1.0, 2.5 },   { false, 0.5, 1.0, 1.0 },  { false, 9.0, 1.0, 2.5 },
        { false, -3.0, 1.0, 1.0 }, { true, 2.0, 1.0, 1.0 },   { false, nan, 1.0, 1.0 },
        { true, nan, 0.0, 1.0 },   { false, -1.0, 0.0, 0.001 },
    };

    for (const bool withPlayer : { false, true })
    {
        SCOPED_TRACE (withPlayer ? "with a player" : "without a player");
        // As a project brings it: the file's end not yet settled by a player.
        AudioCue cue;
        juce::ValueTree stored ("Cue");
        stored.setProperty ("AudioFileName", file.getFullPathName(), nullptr);
        cue.loadState (stored, false);
        ASSERT_DOUBLE_EQ (cue.getOutPoint(), 0.0) << "the stored out point reads as the file's end";

        if (withPlayer)
        {
            ASSERT_TRUE (engine.assignPlayer (&cue));
        }

        EXPECT_NEAR (cue.getFileLength(), 2.5, 1e-9);

        for (const auto& s : steps)
        {
            SCOPED_TRACE ((s.in ? "in point " : "out point ") + std::to_string (s.seconds));
            s.in ? cue.setInPoint (s.seconds) : cue.setOutPoint (s.seconds);
            EXPECT_NEAR (cue.getInPoint(), s.expectedIn, 1e-9);
            EXPECT_NEAR (cue.getEffectiveOutPoint(), s.expectedOut, 1e-9);
        }
    }
}

// A new file keeps an out point the user set, within the new file's length;
// an out point at the old file's end, which the user never moved (as chosen,
// or as a project stores it), follows the new file to its end, so the cue
// plays the whole new file.
TEST_F (AudioCueEngineTest, ANewFileKeepsTheUsersOutPointAndMovesAnUntouchedOneToItsEnd)
{
    const auto oneSecond = makeSoxFile (folder, "one.wav", 1.0, "sine 440");
    const auto threeSeconds = makeSoxFile (folder, "three.wav", 3.0, "sine 440");
    const auto twoAndAHalf = makeSoxFile (folder, "twohalf.wav", 2.5, "sine 440");

    const struct
    {
        const char* what;
        juce::File first;
        double userOutPoint; // 0: never moved
        bool fromProject;
        juce::File second;
        double expectedOut;
    } cases[] = {
        { "untouched, longer file", oneSecond, 0.0, false, threeSeconds, 3.0 },
        { "untouched, shorter file", threeSeconds, 0.0, false, oneSecond, 1.0 },
        { "untouched as a project stores it", oneSecond, 0.0, true, threeSeconds, 3.0 },
        { "set by the user, fits the new file", threeSeconds, 2.0, false, twoAndAHalf, 2.0 },
        { "set by the user, in a project", threeSeconds, 2.0, true, twoAndAHalf, 2.0 },
        { "set by the user, past the new file's end", threeSeconds, 2.0, false, oneSecond, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AudioCue cue;
        cue.setAudioFile (engine, c.first.getFullPathName());
        cue.setInPoint (0.25);

        if (c.userOutPoint > 0.0)
            cue.setOutPoint (c.userOutPoint);

        if (c.fromProject)
        {
            juce::ValueTree stored ("KSCue");
            cue.saveState (stored);
            cue.loadState (stored, false);
        }

        cue.setAudioFile (engine, c.second.getFullPathName());
        EXPECT_NEAR (cue.getEffectiveOutPoint(), c.expectedOut, 1e-9);
        EXPECT_NEAR (cue.getInPoint(), 0.25, 1e-9);
        EXPECT_EQ (cue.getDurationMs(), (juce::int64) ((c.expectedOut - 0.25) * 1000.0));
    }

    // Played, the cue runs to the new file's end: 2.75 s of 256-sample
    // blocks, the last one heard to the end.
    AudioCue cue;
    cue.setAudioFile (engine, oneSecond.getFullPathName());
    cue.setInPoint (0.25);
    cue.setAudioFile (engine, threeSeconds.getFullPathName());
    engine.playCue (&cue);
    const auto heard = playBlocks (engine, 1000, 256, 4000).size();
    EXPECT_EQ (heard, (size_t) std::ceil (2.75 * 48000.0 / 256.0));
}

// An MP3 plays what its decoder gives, every sample once and in order, as
// long as the file is: the length the cue knows is the decoder's.
TEST_F (AudioCueEngineTest, AnMp3PlaysEverySampleItsDecoderGives)
{
    const auto file = makeMp3File (folder, "tune.mp3", 2.5);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    ASSERT_NE (AudioFileCheck::openReader (formats, file), nullptr) << "the MP3 decoder is on";
    const auto expected = readWhole (file);
    EXPECT_NEAR (expected.getNumSamples(), 2.5 * 48000, 3 * 1152) << "the encoder's delay and padding at most";

    auto cue = cueFor (file);
    ASSERT_TRUE (cue->isLoaded());
    EXPECT_EQ (cue->getFileProblem(), "");
    EXPECT_DOUBLE_EQ (cue->getFileLength(), expected.getNumSamples() / 48000.0);
    engine.playCue (cue.get());

    const auto heard = playBlocks (engine, 1000, 256, 4000);
    // Every block to the end is heard, the last milliseconds fading out
    // (the encoder's padding at the end may leave a last block silent).
    const auto frames = expected.getNumSamples();
    auto lastSounding = frames - 1;
    while (lastSounding > 0 && expected.getSample (0, lastSounding) == 0.0f)
        --lastSounding;
    EXPECT_EQ ((int) heard.size(), lastSounding / 256 + 1);
    const auto fade = juce::roundToInt (AudioCuePlayer::endFadeSeconds * 48000);
    int mismatches = 0;

    for (int k = 0; k < frames - fade && k / 256 < (int) heard.size(); ++k)
        mismatches += std::abs (heard[(size_t) (k / 256)].getSample (0, k % 256) - expected.getSample (0, k)) > 1e-6f;

    EXPECT_EQ (mismatches, 0);
    EXPECT_TRUE (cuetest::pumpUntil ([&] { return cue->isActionFinished(); }));
}
