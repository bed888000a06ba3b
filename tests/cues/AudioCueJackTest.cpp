#include "AudioCueSupport.h"
#include "CueTestSupport.h"
#include "cues/audio/AudioCuePlayer.h"
#include "cues/audio/AudioFadeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "support/JackServer.h"
#include "support/TestProcessors.h"

#include <iostream>

using namespace audiocuetest;

namespace
{
// Records its two inputs into storage made beforehand, and when each block
// ran, on the audio thread.
struct InputRecorder : public TestProcessor
{
    static constexpr int capacity = 48000 * 4;

    InputRecorder() : TestProcessor (2, 1.0f) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        if (restartRequested.exchange (false))
        {
            recorded.store (0);
            blocksProcessed.store (0);
        }

        const auto start = recorded.load();
        const auto n = juce::jmin (buffer.getNumSamples(), capacity - start);

        for (int ch = 0; ch < 2; ++ch)
            if (n > 0)
                samples.copyFrom (ch, start, buffer, ch, 0, n);

        const auto block = blocksProcessed.load();
        if (block < (int) blockTicks.size())
            blockTicks[(size_t) block] = juce::Time::getHighResolutionTicks();

        recorded.store (start + juce::jmax (0, n));
        ++blocksProcessed;
    }

    juce::AudioBuffer<float> samples { 2, capacity };
    std::vector<juce::int64> blockTicks = std::vector<juce::int64> (4096, 0);
    std::atomic<int> recorded { 0 };
    std::atomic<bool> restartRequested { false }; // the message thread asks, the audio thread restarts
};

// The program's data module on a JACK server whose first two outputs are
// looped back outside the program into its inputs, which the recorder
// records; the audio-cue engine's outputs 1 and 2 go to those outputs.
struct AudioCueOnJack : public ::testing::Test
{
    void SetUp() override
    {
        if (! jack.isRunning())
            KS_MISSING_DEPENDENCY() << jack.getProblem();

        auto& core = *data->getAudioCore();
        const auto state = JackServer::makeAudioSettings();
        ASSERT_TRUE (core.restoreDeviceState (state.get()).isEmpty());
        ASSERT_TRUE (jack.connect (jack.getClientName() + ":out_1", jack.getClientName() + ":in_1"));
        ASSERT_TRUE (jack.connect (jack.getClientName() + ":out_2", jack.getClientName() + ":in_2"));

        auto& router = *core.getRouter();
        cuetest::pumpMessages();
        router.addNode (recorder, 300);
        ASSERT_TRUE (router.addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, 0, 0, true));
        ASSERT_TRUE (router.addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, 1, 1, true));
        ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, 300, 0, 0, true));
        ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, 300, 1, 1, true));
        core.resumeProcessing();
        started = true;
    }

    void TearDown() override
    {
        if (! started)
            return;

        data->getAudioCore()->suspendProcessing();
        data->getAudioCore()->closeAudioDevice();
    }

    // Records from a few blocks before the GO of `cue` until `heard` (the cue
    // itself when null) has ended or the recorder is full; the number of the
    // block the GO came in.
    int recordGo (CueList& list, Cue& cue, Cue* heard = nullptr)
    {
        auto& watched = heard != nullptr ? *heard : cue;
        // The last block of a GO before, heard to its end, reaches the
        // recorder a block after its cue ended (the outside loopback adds
        // one): it goes by before the recording starts again.
        const auto settled = recorder->blocksProcessed.load() + 4;
        cuetest::pumpUntil ([&] { return recorder->blocksProcessed.load() >= settled; });
        recorder->recorded.store (0);
        recorder->blocksProcessed.store (0);
        cuetest::pumpUntil ([&] { return recorder->blocksProcessed.load() > 10; });

        const auto goBlock = recorder->blocksProcessed.load();
        goTicks = juce::Time::getHighResolutionTicks();
        list.fireCue (&cue, true);
        EXPECT_TRUE (cuetest::pumpUntil ([&] { return recorder->recorded.load() >= InputRecorder::capacity || ! watched.getRunningFlag(); }, 20000));
        cuetest::pumpUntil ([&] { return ! watched.getRunningFlag(); });
        return goBlock;
    }

    // A cue of the file, after the cues of `where`.
    AudioCue* addCue (CueGroup& where, const juce::File& file)
    {
        auto* cue = new AudioCue();
        cue->setAudioFile (*data, file.getFullPathName());
        where.insertCue (cue, -1, false);
        return cue;
    }

    // The recording from `first` on holds the file's samples exactly, both
    // channels, up to the fade over its last milliseconds.
    void expectFileHeardFrom (int first, const juce::AudioBuffer<float>& expected) const
    {
        const auto fade = juce::roundToInt (AudioCuePlayer::endFadeSeconds * 48000);
        const auto heard = juce::jmin (recorder->recorded.load() - first, expected.getNumSamples() - fade);
        ASSERT_GT (heard, 48000 / 2);

        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < heard; ++s)
                ASSERT_EQ (recorder->samples.getSample (ch, first + s), expected.getSample (ch, s)) << "channel " << ch << " sample " << s;
    }

    // The first recorded sample that is not silent; the recorded count when none.
    int onset() const
    {
        int first = 0;
        const auto total = recorder->recorded.load();

        while (first < total && recorder->samples.getSample (0, first) == 0.0f)
            ++first;

        return first;
    }

    JackServer jack;
    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<InputRecorder> recorder = std::make_shared<InputRecorder>();
    juce::int64 goTicks = 0;
    bool started = false;
};
} // namespace

// A GO on an audio cue in a cue list puts the file on the routed device
// outputs: under a JACK server (outputs looped back into the inputs outside
// the program) the inputs carry the file's samples exactly, left on output 1
// and right on output 2. The time from GO to the first block of sound is
// measured and printed.
TEST_F (AudioCueOnJack, AGoPutsTheFileSampleExactOnTheRoutedOutputs)
{
    juce::TemporaryFile folderFile;
    const auto folder = (folderFile.getFile().createDirectory(), folderFile.getFile());

    for (auto name : { "take.wav", "take.aiff", "take.flac", "take.ogg" })
    {
        SCOPED_TRACE (name);
        // Starts away from 0, so the first sample of sound is found.
        const auto file = makeSoxFile (folder, name, 1.0, "sine 440 sine 660", "vol 0.5 dcshift 0.25");
        const auto expected = readWhole (file);

        CueListManager manager (data.get());
        manager.startProcessing();
        auto* list = manager.addCueList();
        auto* cue = addCue (*list, file);
        cuetest::pumpMessages();

        // The first GO opens the file; the second plays it again from the
        // stream the first one left at its end.
        for (auto go : { "first GO", "second GO" })
        {
            const auto goBlock = recordGo (*list, *cue);
            const auto first = onset();
            const auto total = recorder->recorded.load();
            ASSERT_LT (first, total) << "no sound";

            expectFileHeardFrom (first, expected);

            const auto soundBlock = first / 256;
            const auto ms = juce::Time::highResolutionTicksToSeconds (recorder->blockTicks[(size_t) soundBlock] - goTicks) * 1000.0;
            std::cout << "[ measured ] " << name << ", " << go << ": GO to sound " << (soundBlock - goBlock) << " blocks of 256 at the recorder ("
                      << ms << " ms), including the one block the outside loopback adds" << std::endl;
            RecordProperty (juce::String (name).replaceCharacter ('.', '_').toStdString() + "_go_to_sound_ms", juce::String (ms, 2).toStdString());
        }

        manager.stopProcessing();
    }
}

// A show drive that comes late, or a share that drops and returns: a cue
// fired while its file is away plays nothing and says why, and once the file
// is back the next GO opens it anew and plays it, sample for sample. A GO
// used to keep the player whose open had failed, never opened the file again,
// and blamed the file that was back as unreadable. Each GO in between tells
// what fails then: a missing file, a folder in its place, a damaged file.
TEST_F (AudioCueOnJack, AGoOpensTheFileAnewAndPlaysItOnceItIsBack)
{
    juce::TemporaryFile folderFile;
    const auto show = (folderFile.getFile().createDirectory(), folderFile.getFile());
    const auto media = show.getChildFile ("media");
    const auto away = show.getChildFile ("media_away");
    ASSERT_TRUE (media.createDirectory());
    const auto file = makeSoxFile (media, "pad.wav", 1.0, "sine 440 sine 660", "vol 0.5 dcshift 0.25");
    const auto expected = readWhole (file);

    CueListManager manager (data.get());
    manager.startProcessing();
    auto* list = manager.addCueList();
    auto* cue = addCue (*list, file);
    cuetest::pumpMessages();
    ASSERT_TRUE (cue->getFileProblem().isEmpty());

    const struct
    {
        const char* what;
        std::function<bool()> makeIt;
        const char* told;
    } failing[] = {
        { "the media folder moved away", [&] { return media.moveFileTo (away); }, "\" does not exist." },
        { "a folder in the file's place", [&] { return file.createDirectory().wasOk(); }, "\" is a folder, not an audio file." },
        { "a damaged file in its place", [&] { return file.deleteRecursively() && file.replaceWithText ("no sound in here"); },
          "\" cannot be read: unknown format or damaged file." },
        { "nothing in its place", [&] { return file.deleteFile() && media.deleteFile(); }, "\" does not exist." },
    };

    for (const auto& f : failing)
    {
        SCOPED_TRACE (f.what);
        ASSERT_TRUE (f.makeIt());
        recordGo (*list, *cue);
        EXPECT_EQ (onset(), recorder->recorded.load()) << "a sound with no file";
        EXPECT_EQ (cue->getFileProblem(), "The audio file \"" + file.getFullPathName() + f.told);
    }

    ASSERT_TRUE (away.moveFileTo (media));
    ASSERT_TRUE (file.existsAsFile());

    for (auto go : { "the GO after the file is back", "the GO after that" })
    {
        SCOPED_TRACE (go);
        recordGo (*list, *cue);
        const auto first = onset();
        const auto total = recorder->recorded.load();
        ASSERT_LT (first, total) << "no sound";
        EXPECT_TRUE (cue->getFileProblem().isEmpty()) << cue->getFileProblem();
        expectFileHeardFrom (first, expected);
    }

    manager.stopProcessing();
}

// One cue (a group) holding a pad and a fade aimed at it: the fade fires
// with the pad, before the pad has a player, and used to find none, so the
// pad played on at its own level. The fade now takes the pad's player once it
// plays, after the fade's own pre-wait, and the pad ends the fade at the
// fade's level, -23.5 dB below it.
TEST_F (AudioCueOnJack, AFadeInTheSameCueAsItsAudioFadesIt)
{
    juce::TemporaryFile folderFile;
    const auto folder = (folderFile.getFile().createDirectory(), folderFile.getFile());
    const auto file = makeSoxFile (folder, "pad.wav", 3.0, "sine 0", "dcshift 0.5");
    const auto padLevel = readWhole (file).getSample (0, 48000);
    const auto fadeLevel = juce::Decibels::decibelsToGain (-23.5f);

    for (const auto preWaitMs : { 0, 300 })
    {
        SCOPED_TRACE ("the fade's pre-wait " + juce::String (preWaitMs) + " ms");
        CueListManager manager (data.get());
        manager.startProcessing();
        auto* list = manager.addCueList();
        auto* group = new CueGroup();
        list->insertCue (group, -1, false);
        auto* pad = addCue (*group, file);
        auto* fade = new AudioFadeCue();
        group->insertCue (fade, -1, false);
        fade->setTargetCue (pad->getUid());
        fade->setPreWait (preWaitMs);
        fade->setFadeTime (500);
        fade->getLevels()->setMasterLevel (fadeLevel);
        cuetest::pumpMessages();

        recordGo (*list, *group, pad);
        const auto first = onset();
        const auto total = recorder->recorded.load();
        ASSERT_LT (first, total) << "no sound";
        ASSERT_GT (total - first, 48000 * 2) << "the pad was not heard to its end";

        const auto levelAt = [&] (double seconds) { return recorder->samples.getSample (0, first + juce::roundToInt (seconds * 48000)); };
        // Before the fade begins (with no pre-wait it begins at once), and
        // over the pad's last second, long after the fade's 0.8 s at most
        // (its steps count 5 ms each, however late a loaded machine runs them).
        if (preWaitMs > 0)
            EXPECT_NEAR (levelAt (0.1), padLevel, 1e-4f);

        EXPECT_FALSE (fade->getRunningFlag()) << "the fade outlasted the pad";

        for (auto seconds : { 2.0, 2.3, 2.6, 2.9 })
            EXPECT_NEAR (levelAt (seconds), padLevel * fadeLevel, 1e-4f) << seconds << " s after the pad began";

        manager.stopProcessing();
    }
}
