#include "AudioCueSupport.h"
#include "CueTestSupport.h"
#include "cues/audio/AudioCuePlayer.h"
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
} // namespace

// A GO on an audio cue in a cue list puts the file on the routed device
// outputs: under a JACK server (outputs looped back into the inputs outside
// the program) the inputs carry the file's samples exactly, left on output 1
// and right on output 2. The time from GO to the first block of sound is
// measured and printed.
TEST (AudioCueOnJack, AGoPutsTheFileSampleExactOnTheRoutedOutputs)
{
    JackServer jack;

    if (! jack.isRunning())
        KS_MISSING_DEPENDENCY() << jack.getProblem();

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    const auto state = JackServer::makeAudioSettings();
    ASSERT_TRUE (core.restoreDeviceState (state.get()).isEmpty());
    ASSERT_TRUE (jack.connect (jack.getClientName() + ":out_1", jack.getClientName() + ":in_1"));
    ASSERT_TRUE (jack.connect (jack.getClientName() + ":out_2", jack.getClientName() + ":in_2"));

    auto recorder = std::make_shared<InputRecorder>();
    auto& router = *core.getRouter();
    cuetest::pumpMessages();
    router.addNode (recorder, 300);
    ASSERT_TRUE (router.addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, 0, 0, true));
    ASSERT_TRUE (router.addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, 1, 1, true));
    ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, 300, 0, 0, true));
    ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, 300, 1, 1, true));
    core.resumeProcessing();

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
        auto* cue = new AudioCue();
        cue->setAudioFile (*data, file.getFullPathName());
        list->insertCue (cue, -1, false);
        cuetest::pumpMessages();

        // The first GO opens the file; the second plays it again from the
        // stream the first one left at its end.
        for (auto go : { "first GO", "second GO" })
        {
            // The last block of a GO before, heard to its end, reaches the
            // recorder a block after its cue ended (the outside loopback adds
            // one): it goes by before the recording starts again.
            const auto settled = recorder->blocksProcessed.load() + 4;
            cuetest::pumpUntil ([&] { return recorder->blocksProcessed.load() >= settled; });
            recorder->recorded.store (0);
            recorder->blocksProcessed.store (0);
            cuetest::pumpUntil ([&] { return recorder->blocksProcessed.load() > 10; });

            const auto goBlock = recorder->blocksProcessed.load();
            const auto goTicks = juce::Time::getHighResolutionTicks();
            list->fireCue (cue, true);
            ASSERT_TRUE (cuetest::pumpUntil ([&] { return recorder->recorded.load() > 48000 * 2 || ! cue->getRunningFlag(); }));
            cuetest::pumpUntil ([&] { return ! cue->getRunningFlag(); });

            int onset = 0;
            const auto total = recorder->recorded.load();
            while (onset < total && recorder->samples.getSample (0, onset) == 0.0f)
                ++onset;
            ASSERT_LT (onset, total) << "no sound";

            // The whole file, up to the fade over its last milliseconds.
            const auto fade = juce::roundToInt (AudioCuePlayer::endFadeSeconds * 48000);
            const auto heard = juce::jmin (total - onset, expected.getNumSamples() - fade);
            ASSERT_GT (heard, 48000 / 2);

            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < heard; ++s)
                    ASSERT_EQ (recorder->samples.getSample (ch, onset + s), expected.getSample (ch, s)) << "channel " << ch << " sample " << s;

            const auto soundBlock = onset / 256;
            const auto ms = juce::Time::highResolutionTicksToSeconds (recorder->blockTicks[(size_t) soundBlock] - goTicks) * 1000.0;
            std::cout << "[ measured ] " << name << ", " << go << ": GO to sound " << (soundBlock - goBlock) << " blocks of 256 at the recorder ("
                      << ms << " ms), including the one block the outside loopback adds" << std::endl;
            RecordProperty (juce::String (name).replaceCharacter ('.', '_').toStdString() + "_go_to_sound_ms", juce::String (ms, 2).toStdString());
        }

        manager.stopProcessing();
    }

    core.suspendProcessing();
    core.closeAudioDevice();
}
