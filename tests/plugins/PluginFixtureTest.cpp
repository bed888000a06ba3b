/*
 * Drives the test plug-ins through JUCE's host classes and compares their audio, MIDI, latency,
 * buses and saved state with expected values. Most tests create an instance through testplugins,
 * call prepareToPlay and send blocks of known content, where outputLevel reduces a block to one
 * number. Changes that reach the host over the message loop are awaited with pumpMessagesUntil,
 * and withNote and readNote open the state chunk for a value that no parameter exposes. The
 * plug-ins that abort or hang are scanned in a child process, so the test run itself goes on.
 */
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>

// The test plug-ins as a host meets them: loaded through the real VST3 format,
// driven through the host instance's parameters, programs, state and buses.
namespace
{
using testplugins::Kind;

constexpr double sampleRate = 48000.0;
// The latency test needs room for its delayed impulse at sample 128 and for silence after it, so
// this must stay above 129.
constexpr int blockSize = 512;

// Runs the message loop until the condition holds or a second has passed.
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition)
{
    // At most 100 turns of 10 ms make up the second. The condition is tested before each turn, so
    // one that already holds returns without dispatching anything.
    for (int i = 0; i < 100 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    // Tested once more because the last turn may have made it true. After a success the condition
    // therefore runs twice in a row and must have no side effects.
    return condition();
}

// One block with every input channel at `level`; returns the output.
juce::AudioBuffer<float> processConstant (juce::AudioPluginInstance& plugin, float level)
{
    // processBlock reads its input from and writes its output to the same channels, so the buffer
    // needs the larger count: 4 inputs and 2 outputs take 4 channels.
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                     blockSize);
    // A new AudioBuffer is not zeroed, and the loop below fills input channels only; extra output
    // channels would otherwise start with garbage.
    buffer.clear();

    for (int ch = 0; ch < plugin.getTotalNumInputChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, blockSize);

    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    return buffer;
}

// Sample 511 of channel 0 stands for the whole block, which gives a level that ramps inside the
// block the longest time to settle.
float outputLevel (juce::AudioPluginInstance& plugin, float inputLevel)
{
    const auto output = processConstant (plugin, inputLevel);
    return output.getSample (0, blockSize - 1);
}

// Returns the first parameter with exactly this name, or nullptr; the 100 is the longest name the
// host instance may return.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

// The gain plug-in's "note" is settable through its state only: rewrite it
// inside the host's state chunk (the host's XML wraps the plug-in's own chunk,
// which begins with the plug-in's value tree and may carry the wrapper's data
// after it).
juce::MemoryBlock withNote (const juce::MemoryBlock& hostState, const juce::String& note)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    // An empty block tells the caller that the state had another shape; the round-trip test
    // asserts on it before loading.
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    auto* component = xml->getChildByName ("IComponent");
    juce::MemoryBlock chunk;
    // MemoryBlock's base64 is JUCE's own form with the byte count in front, so the text has to be
    // decoded and encoded by MemoryBlock alike.
    chunk.fromBase64Encoding (component->getAllSubText());

    // readFromData does not tell how many bytes it used. Writing the unchanged tree out again
    // measures that, so it must happen before the note is set.
    auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    juce::MemoryOutputStream original;
    tree.writeToStream (original);

    juce::MemoryOutputStream rewritten;
    tree.setProperty ("note", note, nullptr);
    tree.writeToStream (rewritten);
    // Carries over what followed the old tree. If the chunk has 300 bytes and the old tree took
    // 200, the last 100 are appended, however long the new tree became.
    rewritten.write (juce::addBytesToPointer (chunk.getData(), original.getDataSize()),
                     chunk.getSize() - original.getDataSize());

    // getAllSubText joins all text inside the element, so old text left in place would run
    // together with the new encoding.
    component->deleteAllTextElements();
    component->addTextElement (rewritten.getMemoryBlock().toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

juce::String readNote (const juce::MemoryBlock& hostState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    // A marker instead of an empty string keeps a missing component apart from a note that is
    // merely empty when a comparison fails.
    if (component == nullptr)
        return "<no component state>";

    // readFromData stops at the end of the tree, so wrapper data behind it needs no trimming here.
    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (component->getAllSubText());
    return juce::ValueTree::readFromData (chunk.getData(), chunk.getSize())["note"].toString();
}

// Turns an event into text such as "0 ch16 cc119=2", so that a failed comparison prints readably.
// A note-on with velocity 0 counts as a note-off in JUCE and takes the last branch.
juce::String describeEvent (const juce::MidiMessageMetadata& metadata)
{
    const auto message = metadata.getMessage();
    juce::String text;
    text << metadata.samplePosition << " ch" << message.getChannel();

    if (message.isController())
        text << " cc" << message.getControllerNumber() << "=" << message.getControllerValue();
    else if (message.isNoteOn())
        text << " note" << message.getNoteNumber() << " vel" << (int) message.getVelocity();
    else
        text << " " << message.getDescription();

    return text;
}

// Collects the latency at each change the host instance announces. The processor does not own its
// listeners, so this one must be removed before it is destroyed.
struct LatencyChanges : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        // The same callback also announces other changes, such as program or parameter
        // information, which would add unrelated entries.
        if (details.latencyChanged)
            reported.add (processor->getLatencySamples());
    }

    juce::Array<int> reported;
};
} // namespace

TEST (TestPluginGain, DescribesItselfAsTheBuiltBundle)
{
    const auto description = testplugins::describe (Kind::gain);

    EXPECT_EQ (description.name, "Kestrum Test Gain");
    EXPECT_EQ (description.manufacturerName, "Kestrum Tests");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (juce::File (description.fileOrIdentifier), testplugins::getBundle (Kind::gain));
}

// The order matters to the other gain tests, which address parameters by index: 0 is the gain and
// 3 is "Aux 3".
TEST (TestPluginGain, TheHostSeesGainFirstThenTheAuxParametersAndTheWrappersOwn)
{
    auto plugin = testplugins::create (Kind::gain);
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;

    for (auto* parameter : plugin->getParameters())
        names.add (parameter->getName (100));

    // JUCE's VST3 wrapper adds "Bypass", and "Program" because the plug-in has
    // programs.
    juce::StringArray expected { "Gain" };

    for (int i = 1; i <= 10; ++i)
        expected.add ("Aux " + juce::String (i));

    expected.addArray ({ "Bypass", "Program" });
    EXPECT_EQ (names.joinIntoString (", "), expected.joinIntoString (", "));
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}

TEST (TestPluginGain, GainScalesTheLevel)
{
    auto plugin = testplugins::create (Kind::gain);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    for (const float gain : { 1.0f, 0.5f, 2.0f, 0.0f })
    {
        // Hosts set normalised values from 0 to 1, and the gain runs to 2. Gain 0.5 is sent as
        // 0.25, and an input of 0.25 then comes out as 0.125.
        plugin->getParameters()[0]->setValueNotifyingHost (gain / 2.0f);
        EXPECT_NEAR (outputLevel (*plugin, 0.25f), 0.25f * gain, 1.0e-5f) << "gain " << gain;
    }
}

TEST (TestPluginGain, ProgramsSetTheGain)
{
    auto plugin = testplugins::create (Kind::gain);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    // Each gain differs from the one before it, so a value left over from the previous program
    // cannot satisfy the wait below.
    const struct
    {
        int index;
        const char* name;
        float gain;
    } programs[] = { { 2, "Double", 2.0f }, { 1, "Half", 0.5f }, { 0, "Unity", 1.0f }, { 1, "Half", 0.5f } };

    ASSERT_EQ (plugin->getNumPrograms(), 3);

    for (const auto& program : programs)
    {
        const int index = program.index;
        EXPECT_EQ (plugin->getProgramName (index), program.name);

        plugin->setCurrentProgram (index);
        // The host's copy of the gain follows the program change through the message loop. The
        // wait is for the normalised value: 1.0 for "Double", 0.25 for "Half", 0.5 for "Unity".
        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (plugin->getParameters()[0]->getValue() - program.gain / 2.0f) < 1.0e-5f; }))
            << program.name << ": the host still sees " << plugin->getParameters()[0]->getValue();

        EXPECT_EQ (plugin->getCurrentProgram(), index);
        EXPECT_NEAR (outputLevel (*plugin, 0.25f), 0.25f * program.gain, 1.0e-5f) << program.name;
    }
}

TEST (TestPluginGain, StateRoundTripKeepsParametersAndTheNote)
{
    auto source = testplugins::create (Kind::gain);
    auto target = testplugins::create (Kind::gain);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    source->getParameters()[0]->setValueNotifyingHost (0.25f); // gain 0.5
    source->getParameters()[3]->setValueNotifyingHost (0.9f);  // "Aux 3"

    juce::MemoryBlock state;
    source->getStateInformation (state);
    state = withNote (state, "second verse");
    ASSERT_FALSE (state.isEmpty());

    target->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_NEAR (target->getParameters()[0]->getValue(), 0.25f, 1.0e-5f);
    EXPECT_NEAR (target->getParameters()[3]->getValue(), 0.9f, 1.0e-5f);
    // "Aux 4" was not set on the source, so a value restored one slot too far would show here.
    EXPECT_NEAR (target->getParameters()[4]->getValue(), 0.5f, 1.0e-5f);

    juce::MemoryBlock back;
    target->getStateInformation (back);
    EXPECT_EQ (readNote (back), "second verse");

    target->prepareToPlay (sampleRate, blockSize);
    // Normalised 0.25 is gain 0.5, so 0.25 becomes 0.125. This shows that the restored value
    // reaches the audio and not just the parameter list.
    EXPECT_NEAR (outputLevel (*target, 0.25f), 0.125f, 1.0e-5f);
}

TEST (TestPluginGain, AcceptsMonoStereoAndEightChannelsOnItsMainBuses)
{
    auto plugin = testplugins::create (Kind::gain);
    ASSERT_NE (plugin, nullptr);

    for (const int channels : { 1, 8, 2 })
    {
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);

        EXPECT_TRUE (plugin->setBusesLayout (layout)) << channels << " channels";
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), channels);
    }

    juce::AudioProcessor::BusesLayout mismatched;
    mismatched.inputBuses.add (juce::AudioChannelSet::mono());
    mismatched.outputBuses.add (juce::AudioChannelSet::stereo());
    // This only asks whether the layout would do; the plug-in keeps the stereo layout set last.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (mismatched));
}

TEST (TestPluginLatency, TheLatencyParameterDelaysTheAudioAndReachesTheHost)
{
    auto plugin = testplugins::create (Kind::latency);
    ASSERT_NE (plugin, nullptr);
    LatencyChanges changes;
    plugin->addListener (&changes);
    plugin->prepareToPlay (sampleRate, blockSize);

    auto* latency = findParameter (*plugin, "Latency");
    ASSERT_NE (latency, nullptr);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    // The parameter's full range stands for 4096 samples, so 128 / 4096 = 0.03125 asks for 128.
    latency->setValueNotifyingHost (128.0f / 4096.0f);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return plugin->getLatencySamples() == 128; }))
        << "reported " << plugin->getLatencySamples();
    EXPECT_TRUE (changes.reported.contains (128));

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    // A single impulse at sample 0 makes the delay visible as the position where it comes out.
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_FLOAT_EQ (buffer.getSample (ch, 128), 1.0f);
        // The two ranges cover samples 0 to 127 and 129 to 511, so the impulse must appear once
        // and nowhere else.
        EXPECT_FLOAT_EQ (buffer.getMagnitude (ch, 0, 128), 0.0f);
        EXPECT_FLOAT_EQ (buffer.getMagnitude (ch, 129, blockSize - 129), 0.0f);
    }

    // Locals are destroyed in reverse order, so the listener would go before the plug-in that
    // still points to it.
    plugin->removeListener (&changes);
}

TEST (TestPluginLatency, StateCarriesTheLatencyAndReportsItAtOnce)
{
    auto source = testplugins::create (Kind::latency);
    auto target = testplugins::create (Kind::latency);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    findParameter (*source, "Latency")->setValueNotifyingHost (1000.0f / 4096.0f);
    // The state is taken only after the source has settled on 1000, so the target's value can be
    // compared with a known one.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return source->getLatencySamples() == 1000; }));

    juce::MemoryBlock state;
    source->getStateInformation (state);
    target->setStateInformation (state.getData(), (int) state.getSize());
    // The plug-in reports its latency while it reads the state; the host
    // instance hears of it on the message thread.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return target->getLatencySamples() == 1000; }))
        << "reported " << target->getLatencySamples();
}

TEST (TestPluginMidi, AddsAControllerEveryBlockPassesItsInputAndSendsANoteWhenSwitchedOn)
{
    auto plugin = testplugins::create (Kind::midi);
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    plugin->prepareToPlay (sampleRate, blockSize);

    auto* noteOut = findParameter (*plugin, "Note Out");
    ASSERT_NE (noteOut, nullptr);

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < 3; ++block)
    {
        if (block == 2)
            noteOut->setValueNotifyingHost (1.0f);

        buffer.clear();
        // The plug-in adds its output to the buffer it receives, so a reused one would bring back
        // the events of earlier blocks.
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (3, 50, (juce::uint8) 90), 10);
        plugin->processBlock (buffer, midi);

        juce::StringArray seen;

        for (const auto metadata : midi)
            seen.add (describeEvent (metadata));

        // The count starts at 0 in prepareToPlay, so the third block carries value 2. The note
        // stays out of blocks 0 and 1, while the switch is off.
        juce::StringArray expected { "0 ch16 cc119=" + juce::String (block), "10 ch3 note50 vel90" };

        if (block == 2)
            expected.add ("0 ch1 note64 vel100");

        // In the last block two events share sample 0. Sorting both lists as text leaves their
        // relative order out of the comparison.
        seen.sort (false);
        expected.sort (false);
        EXPECT_EQ (seen.joinIntoString (" | "), expected.joinIntoString (" | ")) << "block " << block;
    }
}

TEST (TestPluginSidechain, AddsTheSidechainBusToTheMainInput)
{
    auto plugin = testplugins::create (Kind::sidechain);
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getBusCount (true), 2);
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getChannelCountOfBus (true, 1), 2);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 4);

    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (4, blockSize);
    // Channels 0 and 1 are the main bus, 2 and 3 the side chain. Unequal side levels expose
    // swapped channels: 0.25 + 0.5 = 0.75 on the left, 0.25 + 0.125 = 0.375 on the right.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, blockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.25f, blockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (2), 0.5f, blockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (3), 0.125f, blockSize);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);

    EXPECT_FLOAT_EQ (buffer.getSample (0, 100), 0.75f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 100), 0.375f);

    // The buses change between releaseResources and the next prepareToPlay, while the plug-in is
    // not prepared to process.
    plugin->releaseResources();
    auto layout = plugin->getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE (plugin->setBusesLayout (layout));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);

    plugin->prepareToPlay (sampleRate, blockSize);
    EXPECT_FLOAT_EQ (outputLevel (*plugin, 0.25f), 0.25f);
}

// The crasher and the hanger are scanned in a child process only: the crasher
// must take its process down, the hanger must keep its process from returning.
void scanInThisProcess (Kind kind)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, testplugins::getBundle (kind).getFullPathName());
}

TEST (TestPluginCrasher, ScanningItAbortsTheScanningProcess)
{
    ASSERT_TRUE (testplugins::getBundle (Kind::crasher).isDirectory());
    // This style starts the test program afresh for the child instead of continuing from a bare
    // fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (scanInThisProcess (Kind::crasher), "");
}

// Run only as the child of the test below.
TEST (TestPluginHanger, DISABLED_ScanInThisProcess)
{
    scanInThisProcess (Kind::hanger);
}

TEST (TestPluginHanger, ScanningItNeverReturns)
{
    ASSERT_TRUE (testplugins::getBundle (Kind::hanger).isDirectory());

    juce::ChildProcess child;
    // The child is this same executable, limited to one test; the second flag lets it run despite
    // its DISABLED_ prefix.
    ASSERT_TRUE (child.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_filter=TestPluginHanger.DISABLED_ScanInThisProcess", "--gtest_also_run_disabled_tests" }));

    EXPECT_FALSE (child.waitForProcessToFinish (3000));
    // Reading all output lasts until the child closes its end, so a child that still hangs has to
    // be killed first.
    child.kill();
    // GoogleTest prints this line before it enters the test body. Without the check, a child stuck
    // during start-up would pass for a hanging scan.
    EXPECT_TRUE (child.readAllProcessOutput().contains ("RUN      ] TestPluginHanger.DISABLED_ScanInThisProcess"))
        << "the child never reached the scan";
}

TEST (InstalledLv2Plugin, LoadsThroughTheLv2FormatAndProcessesABlock)
{
    const juce::String uri = "http://gareus.org/oss/lv2/balance";
    auto plugin = testplugins::createLv2 (uri);

    ASSERT_NE (plugin, nullptr) << uri << " did not load (x42-plugins, from scripts/install-deps.sh)";

    EXPECT_EQ (plugin->getPluginDescription().pluginFormatName, "LV2");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    plugin->prepareToPlay (sampleRate, blockSize);

    // At its defaults (no trim, centred) the balance passes the signal on.
    float level = 0.0f;

    // Twenty blocks are 10240 samples, about 0.2 seconds. Only the last level counts, which leaves
    // time for any ramp at the start.
    for (int block = 0; block < 20; ++block)
        level = outputLevel (*plugin, 0.25f);

    EXPECT_NEAR (level, 0.25f, 1.0e-3f);
    plugin->releaseResources();
}
