#include "AppWindowRig.h"
#include "cues/AudioCueSupport.h"
#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioCueEngine.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "support/JackListener.h"

#include <gtest/gtest.h>

#include <cmath>

// Audio cues of the running main window as a JACK client of the test records
// them, sample for sample, at the server's buffer sizes of 256 and 1 024
// frames: a loop of a sine cut on zero crossings goes round without a silent
// frame, without a step larger than the sine's own and with every pass
// exactly as long as the loop, and a cue that ends is heard to its out point.
// Files at the device's rate and at 44.1 kHz, whose rate is converted.
//
// The files are stereo: a 1 kHz sine on the left, whose steps show a cut or
// a click, and a 1 Hz sine on the right, which shows where a pass stands
// (the left repeats every millisecond, so alone it could not tell a pass
// from one a period longer).
namespace
{
constexpr int deviceRate = 48000;
constexpr int recordFrames = deviceRate * 5;

struct CueCase
{
    const char* name;
    int fileRate;
    double fileSeconds, in, out;
};

// What the cue's region is expected to play: its frames at the file's rate.
struct Region
{
    Region (const juce::File& file, const CueCase& c) : samples (audiocuetest::readWhole (file))
    {
        first = (int) std::lround (c.in * c.fileRate);
        length = (int) std::lround ((c.out - c.in) * c.fileRate);
        deviceLength = (int) std::lround ((c.out - c.in) * deviceRate);

        for (int k = first + 1; k < first + length; ++k)
            ownStep = juce::jmax (ownStep, std::abs (samples.getSample (0, k) - samples.getSample (0, k - 1)));
    }

    float at (int channel, int k) const { return samples.getSample (channel, first + k); }

    // How far into the region its first frame that is not silent lies.
    int firstSoundingFrame() const
    {
        int k = 0;
        while (k < length && at (0, k) == 0.0f && at (1, k) == 0.0f)
            ++k;
        return k;
    }

    juce::AudioBuffer<float> samples;
    int first = 0, length = 0, deviceLength = 0;
    float ownStep = 0.0f; // the largest step of the sine, between two frames of the region
};

// The recording of one GO, from the frame where the cue's first frame was
// heard (found by the first frame that is not silent).
struct Heard
{
    Heard (const JackListener& listener, const Region& region)
    {
        total = listener.framesRecorded();
        left = listener.getRecording (0);
        right = listener.getRecording (1);
        int firstSound = 0;

        while (firstSound < total && left[firstSound] == 0.0f && right[firstSound] == 0.0f)
            ++firstSound;

        start = firstSound - region.firstSoundingFrame();
        sounded = firstSound < total;
    }

    bool silent (int frame) const { return left[frame] == 0.0f && right[frame] == 0.0f; }
    int lastSounding() const
    {
        int k = total - 1;
        while (k >= 0 && silent (k))
            --k;
        return k;
    }

    const float* left = nullptr;
    const float* right = nullptr;
    int total = 0, start = 0;
    bool sounded = false;
};

// The rig's server is started synchronous (see JackServer::startSynchronous).
struct SynchronousServer
{
    SynchronousServer() { JackServer::startSynchronous (true); }
    ~SynchronousServer() { JackServer::startSynchronous (false); }
};

struct LoopRig : SynchronousServer, AppWindowRig
{
    LoopRig()
    {
        // The audio cues on the device's two outputs, whatever the new
        // project's own patch.
        auto* router = data().getAudioCore()->getRouter();

        for (int channel = 0; channel < 2; ++channel)
            if (! router->isConnected (AudioEngine::audioCueEngineNodeId, channel, AudioEngine::hardwareOutputNodeId, channel))
                router->addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, channel, channel, true);
    }

    ::testing::AssertionResult serverAt (int frames)
    {
        ui::runTool ({ "jack_bufsize", juce::String (frames) });
        auto* device = data().getAudioCore()->getCurrentAudioDevice();

        if (! ui::pumpUntil ([&] { return device != nullptr && device->getCurrentBufferSizeSamples() == frames; }, 20000))
            return ::testing::AssertionFailure() << "the program does not run at " << frames << " frames";

        return ::testing::AssertionSuccess();
    }

    // A stereo sox file of the case: a 1 kHz sine left, a 1 Hz sine right.
    juce::File fileFor (const CueCase& c)
    {
        return audiocuetest::makeSoxFile (folder, juce::String (c.name).replaceCharacter (' ', '-') + ".wav", c.fileSeconds,
                                          "sine 1000 sine 1", "vol 0.5", c.fileRate);
    }

    // Fires a cue of the file with the case's points and records what the
    // program plays from a little before it, until the recording is full or
    // (with `untilQuiet`) the cue has ended and the outputs are quiet again.
    ::testing::AssertionResult record (JackListener& listener, const juce::File& file, const CueCase& c, bool looping, bool untilQuiet)
    {
        auto* list = data().getCueListManager()->addCueList();
        auto* cue = new AudioCue();
        list->insertCue (cue, -1, false);
        cue->setAudioFile (data(), file.getFullPathName());
        cue->setOutPoint (c.out);
        cue->setInPoint (c.in);
        cue->setLooping (looping);

        // Its file opened and read ahead before the GO, as once its page has
        // shown it: a file opened by the GO itself has only a few blocks read
        // ahead, which a machine loaded by other tests may not keep ahead of,
        // and the starved blocks would be heard as silence.
        if (! data().getAudioCueEngine()->assignPlayer (cue))
            return ::testing::AssertionFailure() << "no player for the cue";

        ui::pumpMessages (1000);

        if (! ui::pumpUntil ([&] { return listener.isQuietFor (20); }, 20000))
            return ::testing::AssertionFailure() << "the outputs are not quiet before the GO";

        xrunsBefore = listener.xruns();
        listener.startRecording();
        ui::pumpUntil ([&] { return listener.framesRecorded() > 2048; }, 20000);
        listener.forget();
        list->fireCue (cue, false);

        const auto recorded = [&] {
            return listener.framesRecorded() >= recordFrames
                   || (untilQuiet && listener.heard (0) && ! cue->getRunningFlag() && listener.isQuietFor (20));
        };
        const auto done = ui::pumpUntil (recorded, 60000);

        data().getCueListManager()->stopAllCues();
        listener.stopRecording();
        xrunsDuring = listener.xruns() - xrunsBefore;

        if (! done)
            return ::testing::AssertionFailure() << "recorded " << listener.framesRecorded() << " frames in a minute";

        return ::testing::AssertionSuccess();
    }

    int xrunsBefore = 0, xrunsDuring = 0;
};

// The longest run of silent frames from `from` to `to`.
int longestSilence (const Heard& heard, int from, int to)
{
    int longest = 0, run = 0;

    for (int k = from; k < to; ++k)
    {
        run = heard.silent (k) ? run + 1 : 0;
        longest = juce::jmax (longest, run);
    }

    return longest;
}
} // namespace

// A loop goes round with every frame of every pass: no run of silence, no
// step in the sine beyond its own, and each pass exactly the loop's length
// (what is heard one pass later is what was heard before, frame for frame),
// which a file at the device's rate also holds to the file's own samples.
// The loops: a whole file, a region inside a longer one, a 44.1 kHz file.
TEST (AudioCueLoopInTheApplication, ALoopOfAZeroCrossingSineGoesRoundWithoutAGapAStepOrADrift)
{
    KS_REQUIRE_DISPLAY();
    LoopRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    JackListener listener (rig.jack, {}, recordFrames);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();

    const CueCase cases[] = {
        { "whole file", 48000, 1.0, 0.0, 1.0 },
        { "region of a longer file", 48000, 2.0, 0.5, 1.0 },
        { "44.1 kHz file", 44100, 1.0, 0.0, 1.0 },
    };

    for (auto blockSize : { 256, 1024 })
    {
        ASSERT_TRUE (rig.serverAt (blockSize));

        for (const auto& c : cases)
        {
            SCOPED_TRACE ((juce::String (c.name) + " at " + juce::String (blockSize) + " frames").toStdString());
            const auto file = rig.fileFor (c);
            const Region region (file, c);
            ASSERT_TRUE (rig.record (listener, file, c, true, false));

            const Heard heard (listener, region);
            ASSERT_TRUE (heard.sounded) << "nothing heard";
            SCOPED_TRACE ("missed cycles while recording: " + std::to_string (rig.xrunsDuring));
            const auto pass = region.deviceLength;
            const auto end = heard.total - 8; // the last frames may be the stop's
            ASSERT_GE (end - heard.start, 3 * pass) << "fewer than three passes recorded";

            EXPECT_LE (longestSilence (heard, juce::jmax (0, heard.start) + 1, end), 1) << "a gap in the loop";

            // From the first millisecond on: a converted file's first frames
            // are the rate converter's start from silence, not a wrap.
            float largestStep = 0.0f;
            int at = 0;
            for (int k = heard.start + deviceRate / 1000; k < end; ++k)
            {
                const auto step = std::abs (heard.left[k] - heard.left[k - 1]);
                if (step > largestStep)
                    largestStep = step, at = k - heard.start;
            }
            EXPECT_LE (largestStep, region.ownStep * 1.01f) << "a step " << largestStep / region.ownStep << " times the sine's own, "
                                                            << at % pass << " frames into pass " << at / pass;

            // A frame of the right sine moves by 6.5e-5 at most, one of the
            // left by 0.065: one pass a frame or a period off shows.
            const auto tolerance = c.fileRate == deviceRate ? 0.0f : 1.0e-5f;
            int mismatches = 0, firstMismatch = -1;
            for (int k = heard.start + pass; k + pass < end; ++k)
            {
                const auto differs = std::abs (heard.left[k + pass] - heard.left[k]) > tolerance
                                     || std::abs (heard.right[k + pass] - heard.right[k]) > tolerance;
                if (differs && mismatches++ == 0)
                    firstMismatch = k - heard.start;
            }
            EXPECT_EQ (mismatches, 0) << "a pass is not the loop's length: the first frame that differs from the one a pass before is "
                                      << firstMismatch % pass << " frames into pass " << firstMismatch / pass + 1;

            if (c.fileRate == deviceRate)
            {
                int differing = 0;
                for (int k = heard.start; k < end; ++k)
                    differing += heard.left[k] != region.at (0, (k - heard.start) % pass) || heard.right[k] != region.at (1, (k - heard.start) % pass);
                EXPECT_EQ (differing, 0) << "frames heard are not the file's";
            }
        }
    }
}

// A cue that does not loop is heard to its out point, every frame of it:
// those at the device's rate are the file's own up to the last 5 ms, which
// fade out to the out point.
TEST (AudioCueLoopInTheApplication, ACueThatEndsIsHeardToItsOutPoint)
{
    KS_REQUIRE_DISPLAY();
    LoopRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    JackListener listener (rig.jack, {}, recordFrames);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();

    const CueCase cases[] = {
        { "to the file's end", 48000, 2.0, 0.0, 2.0 },
        { "to an out point inside the file", 48000, 2.0, 0.25, 1.5 },
        { "44.1 kHz file to its end", 44100, 2.0, 0.0, 2.0 },
    };

    for (auto blockSize : { 256, 1024 })
    {
        ASSERT_TRUE (rig.serverAt (blockSize));

        for (const auto& c : cases)
        {
            SCOPED_TRACE ((juce::String (c.name) + " at " + juce::String (blockSize) + " frames").toStdString());
            const auto file = rig.fileFor (c);
            const Region region (file, c);
            ASSERT_TRUE (rig.record (listener, file, c, false, true));

            const Heard heard (listener, region);
            ASSERT_TRUE (heard.sounded) << "nothing heard";
            SCOPED_TRACE ("missed cycles while recording: " + std::to_string (rig.xrunsDuring));
            const auto heardFrames = heard.lastSounding() + 1 - heard.start;

            if (c.fileRate == deviceRate)
            {
                EXPECT_EQ (heardFrames, region.deviceLength) << "heard for " << heardFrames * 1000.0 / deviceRate << " ms";

                const auto fadeFrames = deviceRate / 200;
                int differing = 0;
                for (int k = 0; k < region.deviceLength - fadeFrames; ++k)
                    differing += heard.left[heard.start + k] != region.at (0, k) || heard.right[heard.start + k] != region.at (1, k);
                EXPECT_EQ (differing, 0) << "frames before the end's fade are not the file's";
            }
            else
            {
                EXPECT_NEAR (heardFrames, region.deviceLength, 2) << "heard for " << heardFrames * 1000.0 / deviceRate << " ms";
            }
        }
    }
}
