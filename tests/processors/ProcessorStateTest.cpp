/*
 * Drives a processor block by block, without an audio device, and checks what its state changes do
 * to the sound, the listeners and the controller parameters. The test processor inverts its input
 * normally and passes it unchanged when bypassed, so the sign of one output sample tells which
 * form is running. Fades advance only as blocks are processed, which is why tests run blocks after
 * a change before they look at the settled result. Further tests cover suspending from another
 * thread, the parameter tree and the selection shared through the data module.
 */
#include "FadingProcessor.h"
#include "SineProbe.h"
#include "support/MessageLoop.h"

#include "control/maps/ControllerTransformOptions.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "project/KsProject.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Each callback adds a word with a trailing space, so one string comparison checks which callbacks
// came, how many and in what order.
struct StateRecorder : ksProcessorListener
{
    void processorChanged (KsProcessorBase*) override { log += "changed "; }
    void processorStateChanged (KsProcessorBase*) override { log += "state "; }
    void processorNameChanged (KsProcessorBase*) override { log += "name "; }
    void processorIOChanged (KsProcessorBase*) override { log += "io "; }
    std::string log;
};

// A prepared processor with its own data module and a stereo buffer that is reused for all blocks.
// A fresh one starts enabled, not bypassed and unmuted, which the "unchanged" cases below rely on.
struct Rig
{
    explicit Rig (int blockSize = 512)
    {
        processor.prepareToPlay (48000.0, blockSize);
        // At least one sample is allocated, so reading sample 0 stays in range even for a block
        // size of 0.
        buffer.setSize (2, juce::jmax (1, blockSize));
    }

    // One block of a steady signal; returns the first sample of channel 0.
    float runBlock (float input = 0.5f)
    {
        // Processing overwrites the buffer in place, so the input has to be written again before
        // each block.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, buffer.getNumSamples());

        midi.clear();
        processor.processBlock (buffer, midi);
        return buffer.getSample (0, 0);
    }

    // A full-scale sine for 60 blocks, with the change made before block 5.
    SineProbe playSine (const std::function<void()>& change)
    {
        SineProbe probe;

        // Blocks 0 to 4 play the state as it was; the 55 blocks from block 5 on leave ample room
        // for a fade of 22 blocks to finish within the run.
        for (int block = 0; block < 60; ++block)
        {
            if (block == 5)
                change();

            probe.fill (buffer);
            midi.clear();
            processor.processBlock (buffer, midi);
            probe.measure (buffer);
        }

        return probe;
    }

    int blocksUntilFadeEnds()
    {
        int blocks = 0;

        // The limit turns a fade that never ends into a wrong count of 1000 instead of a test that
        // hangs.
        while (processor.getFade().isActive() && blocks < 1000)
        {
            runBlock();
            ++blocks;
        }

        return blocks;
    }

    // Declared before the processor, which is constructed from it; members are destroyed in
    // reverse order, so the module's pointer is also held until the processor is gone.
    DataModule::Ptr data { new DataModule (false) };
    FadingProcessor processor { *data };
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace

//==============================================================================
TEST (ProcessorFades, EachChangeLastsItsHalvesOfBlocks)
{
    // blockCount is the length of one half as the fade reports it, blocks the number of blocks
    // until it is over. Bypass and disable take two halves, 2 * 11 = 22, while audio mute takes
    // one, 11. A count of 0 means the change applies without a fade.
    struct Case
    {
        const char* change;
        int blockSize;
        std::function<void (KsProcessorBase&)> apply;
        int blockCount;
        int blocks;
    };

    const Case cases[] = {
        { "bypass at 512", 512, [] (KsProcessorBase& p) { p.setBypassed (true); }, 11, 22 },
        { "disable at 512", 512, [] (KsProcessorBase& p) { p.setProcessingEnabled (false); }, 11, 22 },
        { "audio mute at 512", 512, [] (KsProcessorBase& p) { p.setAudioMute (true); }, 11, 11 },
        { "bypass at 8192", 8192, [] (KsProcessorBase& p) { p.setBypassed (true); }, 1, 2 },
        { "enable change at 8192", 8192, [] (KsProcessorBase& p) { p.setProcessingEnabled (false); }, 1, 2 },
        { "bypass at block size 1", 1, [] (KsProcessorBase& p) { p.setBypassed (true); }, 0, 0 },
    };

    for (const auto& test : cases)
    {
        Rig rig (test.blockSize);
        rig.runBlock();
        test.apply (rig.processor);

        // Read before any further block runs, while the fade still stands as the setter left it.
        EXPECT_EQ (rig.processor.getFade().getBlockCount(), test.blockCount) << test.change;
        EXPECT_EQ (rig.blocksUntilFadeEnds(), test.blocks) << test.change;
        EXPECT_EQ (rig.processor.getFade().getTransition(), ProcessorFade::noTransition) << test.change;
    }
}

TEST (ProcessorFades, BypassPassesThroughItsPhasesAndEndsOnTheBypassedForm)
{
    Rig rig;
    rig.runBlock();
    EXPECT_FLOAT_EQ (rig.runBlock (0.5f), -0.5f); // normal processing inverts

    rig.processor.setBypassed (true);
    std::vector<int> phases;

    // The transition is read after each block, so phases[n] is what block n + 1 left behind. After
    // 10 blocks the first half still runs, the 11th switches to the second half at index 10, and
    // the 22nd ends the fade at index 21.
    while (rig.processor.getFade().isActive())
    {
        rig.runBlock();
        phases.push_back (rig.processor.getFade().getTransition());
    }

    ASSERT_EQ (phases.size(), 22u);
    EXPECT_EQ (phases[9], ProcessorFade::bypassEngaging);
    EXPECT_EQ (phases[10], ProcessorFade::bypassEngagingEnd);
    EXPECT_EQ (phases[20], ProcessorFade::bypassEngagingEnd);
    EXPECT_EQ (phases[21], ProcessorFade::noTransition);
    EXPECT_FLOAT_EQ (rig.runBlock (0.5f), 0.5f); // the bypassed form passes

    // Releasing comes back to the normal processing.
    rig.processor.setBypassed (false);
    EXPECT_EQ (rig.blocksUntilFadeEnds(), 22);
    EXPECT_FLOAT_EQ (rig.runBlock (0.5f), -0.5f);
}

TEST (ProcessorFades, AudioMuteFadesOutAndThenStaysSilent)
{
    Rig rig;
    rig.runBlock();
    rig.processor.setAudioMute (true);
    // Muting needs a single half, as there is no second form to fade in afterwards; unmuting below
    // takes the same 11 blocks back.
    EXPECT_EQ (rig.blocksUntilFadeEnds(), 11);
    rig.runBlock (0.5f);
    EXPECT_EQ (rig.buffer.getMagnitude (0, rig.buffer.getNumSamples()), 0.0f);

    rig.processor.setAudioMute (false);
    EXPECT_EQ (rig.blocksUntilFadeEnds(), 11);
    EXPECT_FLOAT_EQ (rig.runBlock (0.5f), -0.5f);
}

// A full-scale sine through a processor whose bypassed form is the inverse of
// its normal form: switching at once jumps by up to twice the amplitude, the
// cross-fade with the dry copy must not.
TEST (ProcessorFades, BypassTransitionOfAFullScaleSineDoesNotClick)
{
    // Plays the same sine and the same bypass change twice, once with the fade and once without,
    // so both results can be compared directly. Without the fade the processor is told of a block
    // size of 1, while the buffer keeps its 512 samples.
    auto largestStep = [] (bool withFade)
    {
        Rig rig;
        const auto change = [&]
        {
            // Below two samples per block a change is heard at once.
            if (! withFade)
                rig.processor.setPlayConfigDetails (2, 2, 48000.0, 1);

            rig.processor.setBypassed (true);
        };

        return rig.playSine (change).largestStep;
    };

    const auto instant = largestStep (false);
    const auto faded = largestStep (true);

    // Shows that the measurement does notice a hard switch; without this, a small value for the
    // faded run would prove little.
    EXPECT_GT (instant, 1.0f);
    // The allowance is relative to the sine's own step between samples, since the cross-fade adds
    // a little to the slope of the signal.
    EXPECT_LT (faded, 3.0f * SineProbe::signalStep());
    EXPECT_LT (faded * 5.0f, instant);
}

// A global snapshot recall or a controller sets several states before the
// next block: each change keeps its fade, whatever came first, and a muted
// processor stays silent while a bypass fade runs under its mute.
TEST (ProcessorFades, SeveralChangesInOneBlockKeepTheirFades)
{
    using Change = std::function<void (KsProcessorBase&)>;

    // An empty 'before' means the sine starts on a fresh processor. Where it is set, its fades are
    // run to the end first, so only the fades of 'change' are heard in the measured part.
    struct Case
    {
        const char* what;
        Change before; // settles before the sine plays
        Change change; // while the sine plays
        bool silentAfter;
    };

    const Case cases[] = {
        { "bypass, then audio mute", {}, [] (auto& p) { p.setBypassed (true); p.setAudioMute (true); }, false },
        { "audio mute, then bypass", {}, [] (auto& p) { p.setAudioMute (true); p.setBypassed (true); }, false },
        { "bypass, then disable", {}, [] (auto& p) { p.setBypassed (true); p.setProcessingEnabled (false); }, false },
        { "disable, then bypass", {}, [] (auto& p) { p.setProcessingEnabled (false); p.setBypassed (true); }, false },
        { "release bypass, then enable",
          [] (auto& p) { p.setBypassed (true); p.setProcessingEnabled (false); },
          [] (auto& p) { p.setBypassed (false); p.setProcessingEnabled (true); }, false },
        { "unmute, then release bypass",
          [] (auto& p) { p.setAudioMute (true); p.setBypassed (true); },
          [] (auto& p) { p.setAudioMute (false); p.setBypassed (false); }, false },
        { "bypass while muted", [] (auto& p) { p.setAudioMute (true); }, [] (auto& p) { p.setBypassed (true); }, true },
    };

    for (const auto& test : cases)
    {
        Rig rig;

        // An empty std::function tests false; calling it would throw std::bad_function_call.
        if (test.before)
        {
            test.before (rig.processor);
            rig.blocksUntilFadeEnds();
        }

        // Both setters of a case run between two blocks, so the processor sees their combined
        // result at the start of block 5.
        const auto heard = rig.playSine ([&] { test.change (rig.processor); });
        EXPECT_LT (heard.largestStep, 3.0f * SineProbe::signalStep()) << test.what;
        EXPECT_FALSE (rig.processor.getFade().isActive()) << test.what;

        if (test.silentAfter)
        {
            // The mute had settled before the probe was created, so the peak must be exactly zero
            // over the whole run, before, during and after the bypass fade.
            EXPECT_EQ (heard.peak, 0.0f) << test.what;
        }
    }
}

// A fade asked for in the middle of a block begins with the next block, after
// that block took its dry copy, so no stale or empty copy is ever mixed in.
TEST (ProcessorFades, AFadeStartedDuringABlockBeginsWithTheNextBlock)
{
    Rig rig;
    rig.runBlock();
    rig.processor.insideBlock = [&]
    {
        rig.processor.insideBlock = nullptr;
        rig.processor.setBypassed (true);
    };

    EXPECT_FLOAT_EQ (rig.runBlock (0.5f), -0.5f); // this block is untouched
    // The block that asked for the fade is not counted: the full 22 blocks still follow it.
    EXPECT_EQ (rig.blocksUntilFadeEnds(), 22);
}

//==============================================================================
TEST (ProcessorStates, SettersCallTheirListenersAsTheyShould)
{
    // An empty 'expected' means that no listener is called. Bypass, enable and audio mute stay
    // quiet when the value is the same, whereas MIDI mute, isolate and input gain report every one
    // of these calls, even without a change.
    struct Case
    {
        const char* what;
        std::function<void (KsProcessorBase&)> apply;
        const char* expected;
    };

    const Case cases[] = {
        { "bypass", [] (KsProcessorBase& p) { p.setBypassed (true); }, "changed state " },
        { "bypass unchanged", [] (KsProcessorBase& p) { p.setBypassed (false); }, "" },
        { "enable unchanged", [] (KsProcessorBase& p) { p.setProcessingEnabled (true); }, "" },
        { "audio mute unchanged", [] (KsProcessorBase& p) { p.setAudioMute (false); }, "" },
        { "midi mute unchanged", [] (KsProcessorBase& p) { p.setMidiMute (false); }, "changed state " },
        { "isolate unchanged", [] (KsProcessorBase& p) { p.setIsolated (false); }, "changed state " },
        { "input gain unchanged", [] (KsProcessorBase& p) { p.setInputGain (1.0f); }, "changed " },
        { "output gain", [] (KsProcessorBase& p) { p.setOutputGain (2.0f); }, "changed " },
        { "name", [] (KsProcessorBase& p) { p.setName ("Vox", true); }, "changed name " },
        { "name quietly", [] (KsProcessorBase& p) { p.setName ("Vox", false); }, "" },
        { "listen flag", [] (KsProcessorBase& p) { p.setListenFlag (true); }, "changed " },
    };

    for (const auto& test : cases)
    {
        Rig rig;
        StateRecorder recorder;
        rig.processor.addProcessorListener (&recorder);
        test.apply (rig.processor);
        EXPECT_EQ (recorder.log, test.expected) << test.what;
        // The recorder is declared after the rig and so is destroyed first; it must leave the list
        // before that, or the processor would keep a pointer to a dead object.
        rig.processor.removeProcessorListener (&recorder);
    }
}

TEST (ProcessorStates, BypassFollowsEnableWhenTheProjectSaysSo)
{
    Rig rig;
    rig.data->getProject()->setSetBypassWhenEnabled (true);
    StateRecorder recorder;
    rig.processor.addProcessorListener (&recorder);

    rig.processor.setProcessingEnabled (false);
    EXPECT_TRUE (rig.processor.isBypassed());
    // Two states change, enable and bypass, yet listeners hear of them once, not twice.
    EXPECT_EQ (recorder.log, "changed state ");

    recorder.log.clear();
    rig.processor.setProcessingEnabled (true);
    EXPECT_FALSE (rig.processor.isBypassed());
    EXPECT_EQ (recorder.log, "changed state ");

    // Bypass already matching the new enable state: the enable change is
    // still reported.
    rig.processor.setBypassed (true);
    rig.processor.setProcessingEnabled (false);
    recorder.log.clear();
    rig.processor.setProcessingEnabled (true);
    // Enabling has just released the bypass, so it is set again by hand. The disable below then
    // finds the bypass it wants already on, and only the enable state changes.
    rig.processor.setBypassed (true);
    recorder.log.clear();
    rig.processor.setProcessingEnabled (false);
    EXPECT_EQ (recorder.log, "changed state ");
    EXPECT_FALSE (rig.processor.isEnabled());

    rig.processor.removeProcessorListener (&recorder);
}

// A recall sets the MIDI channels every time: only a change of the channels
// that pass may cut the notes that are held.
TEST (ProcessorStates, MidiChannelsRaiseThePanicOnlyWhenTheyChange)
{
    // The steps build on each other: 'panic' is expected relative to the channels left by the step
    // before, so their order matters.
    struct Step
    {
        juce::Array<int> channels;
        bool panic;
    };

    const Step steps[] = {
        { {}, false },          // all channels, as before
        { { 1, 2 }, true },
        { { 1, 2 }, false },
        { { 2, 1, 2 }, false }, // the same set in another order
        { { 2 }, true },
        { { 2, 17 }, false },   // no channel 17 passes anyway
        { {}, true },
    };

    Rig rig;

    for (const auto& step : steps)
    {
        rig.processor.setMidiChannels (step.channels);
        // Has to be read before the block runs. Without that block the request would stay raised,
        // and a following step that expects none would fail.
        EXPECT_EQ (rig.processor.isMidiPanicRequested(), step.panic) << rig.processor.getMidiChannelsText();
        rig.runBlock(); // serves the panic
    }
}

TEST (ProcessorStates, GainsRampOverOneBlock)
{
    Rig rig;
    // The bypassed form does not invert, so the output is simply the input times the gain.
    rig.processor.setBypassed (true);
    rig.blocksUntilFadeEnds();

    rig.processor.setInputGain (2.0f);
    rig.runBlock (0.5f);
    // The gain goes from 1 to 2 across 512 samples, so the output climbs from 0.5 to 1.0 by about
    // 0.001 per sample. The tolerance of 0.01 leaves open whether the ramp includes its end
    // points.
    EXPECT_NEAR (rig.buffer.getSample (0, 0), 0.5f, 0.01f);
    EXPECT_NEAR (rig.buffer.getSample (0, 511), 1.0f, 0.01f);
    // The ramp is over after one block, so the next one has the full gain from its first sample:
    // 0.5 * 2 = 1.0.
    EXPECT_FLOAT_EQ (rig.runBlock (0.5f), 1.0f);
}

TEST (ProcessorStates, SuspendWaitsForTheBlockInProgressAndSilencesTheNext)
{
    Rig rig;
    // Atomic because the audio thread, the suspending thread and the test thread share them.
    std::atomic<bool> inside { false }, release { false }, suspended { false };

    rig.processor.insideBlock = [&]
    {
        inside = true;

        while (! release)
            std::this_thread::yield();
    };

    std::thread audio ([&] { rig.runBlock (0.5f); });

    if (! waitForThread ([&] { return inside.load(); }))
    {
        // The block must be let go and its thread joined before FAIL returns from the test,
        // because destroying a std::thread that is still joinable ends the whole program.
        release = true;
        audio.join();
        FAIL() << "the block did not reach the processor within 20 s";
    }

    std::thread suspender ([&]
    {
        rig.processor.suspend (true);
        suspended = true;
    });

    // However long this waits, suspend cannot return while the block runs.
    juce::Thread::sleep (50);
    EXPECT_FALSE (suspended.load());

    // Comes before both joins: the audio thread spins until this is set, and the suspending thread
    // waits for that block, so joining first would never return.
    release = true;
    audio.join();
    suspender.join();
    EXPECT_TRUE (suspended.load());

    // Changed only after both threads have ended, so no other thread can be running the hook or
    // reading it.
    rig.processor.insideBlock = nullptr;
    rig.runBlock (0.5f);
    // The input was 0.5, so exact zeros show that the suspended processor cleared the buffer and
    // did not just leave it alone.
    EXPECT_EQ (rig.buffer.getMagnitude (0, rig.buffer.getNumSamples()), 0.0f);

    rig.processor.suspend (false);
    EXPECT_FLOAT_EQ (rig.runBlock (0.5f), -0.5f);
}

//==============================================================================
TEST (ProcessorControllable, ProcessingStateParametersInTreeOrder)
{
    Rig rig;
    rig.processor.setProcessorId (4242);
    EXPECT_EQ (rig.processor.getControllableId(), "Processor4242");

    juce::ValueTree parent ("Root");
    rig.processor.buildParameterTree (parent);
    ASSERT_EQ (parent.getNumChildren(), 1);

    const auto group = parent.getChild (0);
    EXPECT_EQ (group.getType().toString(), "ControllerMapNode");
    EXPECT_EQ (group["ctrl_ParameterName"].toString(), "Processing State");
    // The group is a node that holds parameters; its id of -1 lies outside the range its children
    // use.
    EXPECT_EQ ((int) group["ctrl_ParameterId"], -1);
    EXPECT_EQ (group["ctrl_ControllableId"].toString(), "Processor4242");

    // The ids are not in ascending order, 0x3007 comes first and 0x3006 before 0x3004, and the
    // comparison by index below pins exactly this order.
    const std::pair<int, const char*> expected[] = {
        { 0x3007, "Select" }, { 0x3000, "Enable Processing" }, { 0x3001, "Bypass Processing" },
        { 0x3002, "Audio Mute" }, { 0x3003, "Midi Mute" }, { 0x3006, "Isolate" },
        { 0x3004, "Input Gain" }, { 0x3005, "Output Gain" }
    };

    ASSERT_EQ (group.getNumChildren(), 8);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ ((int) group.getChild (i)["ctrl_ParameterId"], expected[i].first) << i;
        EXPECT_EQ (group.getChild (i)["ctrl_ParameterName"].toString(), expected[i].second) << i;
    }
}

TEST (ProcessorControllable, ControllerValuesReachTheStates)
{
    Rig rig;
    auto& p = rig.processor;
    ControllerTransformOptions neutral;

    // Moves the gain away from 1.0 first, so that reaching 1.0 through the controller is a real
    // change. The controller value 0.25 stands for a gain of 1.0 and reads back as 0.25.
    p.setInputGain (2.0f);
    EXPECT_TRUE (p.setParameterValue (0x3004, 0.25f, &neutral, nullptr));
    EXPECT_FLOAT_EQ (p.getInputGain(), 1.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue (0x3004), 0.25f);

    EXPECT_TRUE (p.setParameterValue (0x3001, 1.0f, &neutral, nullptr));
    EXPECT_TRUE (p.isBypassed());
    EXPECT_FLOAT_EQ (p.getParameterValue (0x3001), 1.0f);
    EXPECT_TRUE (p.setParameterValue (0x3003, 1.0f, &neutral, nullptr));
    EXPECT_TRUE (p.isMidiMuted());

    // These two ids lie just outside 0x3000 to 0x3007, one on either side, and must be refused.
    EXPECT_FALSE (p.setParameterValue (0x3008, 1.0f, &neutral, nullptr));
    EXPECT_FALSE (p.setParameterValue (0x2fff, 1.0f, &neutral, nullptr));
    // An unknown id reads as -1, which cannot be mistaken for the values from 0 to 1 used here.
    EXPECT_FLOAT_EQ (p.getParameterValue (0x3100), -1.0f);
}

TEST (ProcessorControllable, OnlyIfSelectedIgnoresAnUnselectedProcessorButSelectWorks)
{
    Rig rig;
    auto& p = rig.processor;
    // Built on the rig's data module, so both processors share one selection.
    FadingProcessor other (*rig.data);
    ControllerTransformOptions onlyIfSelected;
    onlyIfSelected.setSelectMode (true);

    // The result is still true: the id is known, the value is merely not applied. False is what
    // unknown ids give in the test above.
    EXPECT_TRUE (p.setParameterValue (0x3001, 1.0f, &onlyIfSelected, nullptr));
    EXPECT_FALSE (p.isBypassed());

    // The other processor is selected first, so that selecting p has something to replace.
    other.setParameterValue (0x3007, 1.0f, &onlyIfSelected, nullptr);
    EXPECT_TRUE (other.isSelected());

    // Select has to get past the selected-only mode, otherwise an unselected processor could not
    // be selected by a controller in that mode.
    EXPECT_TRUE (p.setParameterValue (0x3007, 1.0f, &onlyIfSelected, nullptr));
    EXPECT_TRUE (p.isSelected());
    EXPECT_FALSE (other.isSelected()); // selectOnly
    EXPECT_FLOAT_EQ (p.getParameterValue (0x3007), 1.0f);

    // The same call that was ignored above now takes effect, because p is selected.
    EXPECT_TRUE (p.setParameterValue (0x3001, 1.0f, &onlyIfSelected, nullptr));
    EXPECT_TRUE (p.isBypassed());
}

TEST (ProcessorControllable, AProcessorLeavesTheSelectionWhenItIsDestroyed)
{
    // Held outside the inner scope, so the selection is still there to be counted after the
    // processor has been destroyed.
    DataModule::Ptr data { new DataModule (false) };
    {
        FadingProcessor p (*data);
        data->getProcessorSelection()->selectOnly (&p);
        EXPECT_EQ (data->getProcessorSelection()->getNumSelected(), 1);
    }
    EXPECT_EQ (data->getProcessorSelection()->getNumSelected(), 0);
}
