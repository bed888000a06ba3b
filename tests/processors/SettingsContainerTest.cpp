/*
 * Checks processorSettingsContainer and ChainSettingsContainer along the two routes settings take.
 * One group of tests builds a juce::ValueTree by hand and looks at what readFromValueTree makes of
 * it, including missing keys, damaged text and numbers out of range. The other group sets up a
 * chain from a SnapshotRig, captures it, in one test passes the result through a tree as well, and
 * applies it to a second chain or recalls it on the same one. What comes across is governed by a
 * flag for identity or isolation, by a GlobalSnapshotFilter whose set keys hold settings back, and
 * by the "gsDoBypassWhenNoData" setting.
 */
#include "processors/settings/ChainSettingsContainer.h"
#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "processors/midi/MidiProperties.h"
#include "processors/settings/PluginSettingsContainer.h"
#include "SnapshotRig.h"

// The settings containers as saving, loading, duplicating and global
// snapshots use them: stored trees of every age read as they always did, and
// applying gives exactly what was captured.

namespace
{
// The name and id sit on the container node, the state properties one level deeper in
// "processorState". The parent is returned, not the container, because readFromValueTree looks for
// the container among the children of the tree it is given.
juce::ValueTree settingsTree (const juce::NamedValueSet& state)
{
    juce::ValueTree parent ("Parent");
    juce::ValueTree container ("ProcessorSettingsContainer");
    container.setProperty ("name", "Stored", nullptr);
    container.setProperty ("id", (juce::int64) 4000000000LL, nullptr); // an id above 2^31
    juce::ValueTree processorState ("processorState");

    // An empty set still leaves a "processorState" child without properties, which is a different
    // case from a parent that has no container child at all.
    for (const auto& property : state)
        processorState.setProperty (property.name, property.value, nullptr);

    container.appendChild (processorState, nullptr);
    parent.appendChild (container, nullptr);
    return parent;
}

// Puts the two bus arrays of captured settings into the type that getBusesLayout() returns, so
// that both can be compared in one step.
juce::AudioProcessor::BusesLayout layoutOf (const ChainSettingsValues& values)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = values.inputBuses;
    layout.outputBuses = values.outputBuses;
    return layout;
}
} // namespace

// The key "isloate" is the old spelling and is meant to be misspelt here: correcting it would turn
// the first two cases into tests of the new key.
TEST (SettingsContainers, TheIsolateFlagIsReadFromTheOldSpellingOnlyWhenTheNewOneIsMissing)
{
    struct Case
    {
        const char* what;
        juce::NamedValueSet state;
        bool isolate;
    };

    // The second case gives the two keys opposite values, so the result shows which of them was
    // read. Equal values would pass either way.
    const Case cases[] = {
        { "old spelling only", { { "isloate", true } }, true },
        { "both, new one wins", { { "isloate", true }, { "isolate", false } }, false },
        { "new spelling only", { { "isolate", true } }, true },
        { "neither", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new container for each case, so that a flag read in one case cannot carry over into
        // the next.
        processorSettingsContainer container;
        container.readFromValueTree (settingsTree (c.state));
        EXPECT_EQ (container.state.isolate.load(), c.isolate);
        EXPECT_EQ (container.name, "Stored");
        // 4000000000 does not fit a signed 32-bit number, where it would appear as 4000000000 -
        // 4294967296 = -294967296. The cast brings both forms to the same unsigned value.
        EXPECT_EQ ((juce::uint32) container.processorId, 4000000000u);
    }

    // No container child at all: the defaults stay.
    processorSettingsContainer fresh;
    fresh.readFromValueTree (juce::ValueTree ("Parent"));
    EXPECT_TRUE (fresh.state.enabled.load());
    EXPECT_FALSE (fresh.state.bypassed.load());
    EXPECT_EQ (fresh.state.inputGain.load(), 1.0f);
    EXPECT_EQ (fresh.processorId, 0);
    EXPECT_TRUE (fresh.name.isEmpty());
}

// Each expected list starts with the main bus; a side chain follows on the input side and an aux
// bus on the output side.
TEST (SettingsContainers, ChainBusLayoutsOfEveryAgeRead)
{
    struct Case
    {
        const char* what;
        juce::NamedValueSet properties;
        juce::Array<int> inputs, outputs; // channels per bus
    };

    // A missing "SideChainCount" or "AuxCount" next to separate counts stands for one channel, so
    // 2 in and 4 out read as { 2, 1 } and { 4, 1 }; an explicit 0 gives no second bus. In the last
    // case "L R" yields two channels although the count says 1, "L R C" yields three, and
    // "AuxCount" 2 adds an output bus of two. The single "ChainIOcount" brings no extra bus.
    const Case cases[] = {
        { "one count for both sides", { { "ChainIOcount", 2 } }, { 2 }, { 2 } },
        { "counts without side chain and aux", { { "ChainInputCount", 2 }, { "ChainOutputCount", 4 } }, { 2, 1 }, { 4, 1 } },
        { "explicit zero side chain and aux", { { "ChainInputCount", 2 }, { "ChainOutputCount", 2 }, { "SideChainCount", 0 }, { "AuxCount", 0 } }, { 2 }, { 2 } },
        { "bus configurations win over counts",
          { { "ChainInputCount", 1 }, { "ChainMainInputBusConfig", "L R" }, { "ChainMainOutputBusConfig", "L R C" }, { "SideChainCount", 0 }, { "AuxCount", 2 } },
          { 2 },
          { 3, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree tree ("ChainSettings");

        for (const auto& property : c.properties)
            tree.setProperty (property.name, property.value, nullptr);

        ChainSettingsContainer container;
        container.readFromValueTree (tree);
        const auto& values = container.chainSettings;
        // The sizes have to match before the loops below index both arrays. A failed ASSERT leaves
        // the whole test, so the remaining cases are not run then.
        ASSERT_EQ (values.inputBuses.size(), c.inputs.size());
        ASSERT_EQ (values.outputBuses.size(), c.outputs.size());

        for (int i = 0; i < c.inputs.size(); ++i)
            EXPECT_EQ (values.inputBuses[i].size(), c.inputs[i]);

        for (int i = 0; i < c.outputs.size(); ++i)
            EXPECT_EQ (values.outputBuses[i].size(), c.outputs[i]);
    }
}

// Text that reaches the reader from a file need not be valid UTF-8: the
// framework's string functions read past the end of a character cut off by a
// blank (found by the chain-file fuzzer under AddressSanitizer).
TEST (SettingsContainers, BusSettingsOfBytesThatAreNoTextAreRefused)
{
    // 0xc6 announces a two-byte character, but a blank follows where the second byte belongs. The
    // cast is needed because 198 does not fit a signed char and a braced list refuses to narrow
    // it.
    const char cut[] = { 'L', ' ', (char) 0xc6, ' ', 'R', 0 };
    const auto damaged = juce::String::fromUTF8 (cut, 5);

    for (const auto* key : { "ChainMainInputBusConfig", "ChainInputCount" })
    {
        juce::ValueTree tree ("ChainSettings");
        tree.setProperty ("ChainMainInputBusConfig", "L R", nullptr);
        tree.setProperty ("ChainMainOutputBusConfig", "L R", nullptr);

        // Bus configurations win over counts, so the valid input configuration has to go before a
        // damaged count can matter. For the other key, the valid "L R" is simply overwritten
        // below. The output side stays valid in both rounds, which leaves the damaged key as the
        // one thing to complain about.
        if (juce::String (key) == "ChainInputCount")
            tree.removeProperty ("ChainMainInputBusConfig", nullptr);

        tree.setProperty (key, damaged, nullptr);

        ChainSettingsContainer container;
        // A copy taken before the read: a refused tree must leave the input buses as they were,
        // and the problem text must name the key at fault.
        const auto before = container.chainSettings.inputBuses;
        container.readFromValueTree (tree);
        EXPECT_TRUE (container.readProblem.contains (key)) << container.readProblem;
        EXPECT_EQ (container.chainSettings.inputBuses, before);
    }
}

TEST (SettingsContainers, ChainColoursAreWrittenAsPlainHexAndReadLeniently)
{
    SnapshotRig rig;
    auto chain = rig.makeChain ("Colours");

    // The second value checks zero, which is written as a single "0" and not padded to eight
    // digits.
    for (auto colour : { 0xff12ab00u, 0u })
    {
        chain->setColour (colour);
        ChainSettingsContainer captured;
        captured.captureFrom (*chain);
        juce::ValueTree tree ("ChainSettings");
        captured.writeToValueTree (tree);
        EXPECT_EQ (tree["ChainColour"].toString(), colour == 0 ? "0" : "ff12ab00");

        ChainSettingsContainer read;
        read.readFromValueTree (tree);
        EXPECT_EQ (read.chainSettings.colour, colour);
    }

    juce::ValueTree odd ("ChainSettings");
    // Characters that are not hex digits are passed over, so "#ff-00 ff00" reads as ff00ff00.
    odd.setProperty ("ChainColour", "#ff-00 ff00", nullptr);
    ChainSettingsContainer read;
    read.readFromValueTree (odd);
    EXPECT_EQ (read.chainSettings.colour, 0xff00ff00u);
}

// The flag of applyTo covers the id, the name and the isolate state together. Gain, audio mute and
// MIDI thru come across with either value.
TEST (SettingsContainers, IdentityAndIsolateAreRestoredOnlyWhenAsked)
{
    SnapshotRig rig;
    auto source = rig.makeChain ("Source");
    source->setIsolated (true);
    source->setInputGain (0.5f);
    source->setAudioMute (true);
    source->getMidiProperties().setMidiThru (true);

    ChainSettingsContainer container;
    container.captureFrom (*source);

    for (bool restoreIdentity : { false, true })
    {
        SCOPED_TRACE (restoreIdentity);
        auto target = rig.makeChain ("Target");
        // Read before applyTo, which replaces the id when the identity is restored.
        const auto ownId = target->getProcessorId();
        container.applyTo (*target, restoreIdentity);

        EXPECT_EQ (target->getProcessorId(), restoreIdentity ? source->getProcessorId() : ownId);
        EXPECT_EQ (target->getName(), restoreIdentity ? "Source" : "Target");
        EXPECT_EQ (target->isIsolated(), restoreIdentity);
        EXPECT_EQ (target->getInputGain(), 0.5f);
        EXPECT_TRUE (target->isAudioMuted());
        EXPECT_TRUE (target->getMidiProperties().isMidiThru());
    }
}

// A key set in the filter holds its group of settings back; it does not select the group. The
// isolate flag is outside the filter and has an argument of its own.
TEST (SettingsContainers, AFilterWithEveryKeySetAppliesOnlyTheIsolateFlagAndOnlyWhenAsked)
{
    SnapshotRig rig;
    auto source = rig.makeChain ("Source");
    source->setIsolated (true);
    source->setInputGain (0.25f);
    source->setOutputGain (2.0f);
    source->setBypassed (true);
    source->setAudioMute (true);
    source->setMidiMute (true);
    source->getMidiProperties().getModifiers().setTranspose (7, false, false);
    source->getMidiProperties().getKeyZone().setEnabled (true, false);
    source->getMidiProperties().setMidiThru (true);
    source->setMidiChannels ({ 3 });

    processorSettingsContainer container;
    container.captureFrom (*source);

    GlobalSnapshotFilter everything;

    // Going through Keys::all() instead of naming the keys also takes in any key added to that
    // list later.
    for (const auto& key : GlobalSnapshotFilter::Keys::all())
        everything.setFiltered (key, true);

    for (bool restoreIsolate : { false, true })
    {
        SCOPED_TRACE (restoreIsolate);
        auto target = rig.makeChain ("Target");
        container.applyFiltered (*target, everything, restoreIsolate);

        EXPECT_EQ (target->isIsolated(), restoreIsolate);
        // From here on the expected values are those of a new chain. The source differs in each of
        // them, for example gain 0.25 against 1 and transpose 7 against 0, so a setting that
        // slipped past the filter would show.
        EXPECT_EQ (target->getInputGain(), 1.0f);
        EXPECT_EQ (target->getOutputGain(), 1.0f);
        EXPECT_FALSE (target->isBypassed());
        EXPECT_FALSE (target->isAudioMuted());
        EXPECT_FALSE (target->isMidiMuted());
        EXPECT_EQ (target->getMidiProperties().getModifiers().getTranspose(), 0);
        EXPECT_FALSE (target->getMidiProperties().getKeyZone().isEnabled());
        EXPECT_FALSE (target->getMidiProperties().isMidiThru());
        EXPECT_TRUE (target->getMidiProperties().getMidiChannels().isEmpty());
    }

    // And with no key set, everything comes across.
    auto target = rig.makeChain ("Target");
    // A default-constructed filter has no key set and so holds nothing back.
    container.applyFiltered (*target, GlobalSnapshotFilter(), false);
    EXPECT_EQ (target->getInputGain(), 0.25f);
    EXPECT_EQ (target->getOutputGain(), 2.0f);
    EXPECT_TRUE (target->isBypassed());
    EXPECT_TRUE (target->isMidiMuted());
    EXPECT_EQ (target->getMidiProperties().getModifiers().getTranspose(), 7);
    EXPECT_TRUE (target->getMidiProperties().getKeyZone().isEnabled());
    EXPECT_EQ (target->getMidiProperties().getMidiChannels(), juce::Array<int> ({ 3 }));
}

// The settings go from the source into one container, through a tree into a second container and
// from there to the target, so a value lost in writing, reading or applying shows up at the end.
TEST (SettingsContainers, ALoadedOrDuplicatedChainKeepsItsDelayCompensation)
{
    SnapshotRig rig;
    auto source = rig.makeChain ("Source");
    source->setManualDelayMs (12.5f);
    source->setAdcGroup (3);
    source->setDelayMode (ProcessorChain::delayManual);
    source->setMuteAffectsInput (true);

    ChainSettingsContainer captured;
    captured.captureFrom (*source);
    juce::ValueTree tree ("ChainSettings");
    captured.writeToValueTree (tree);

    ChainSettingsContainer read;
    read.readFromValueTree (tree);
    auto target = rig.makeChain ("Target");
    // The identity is not asked for, and the delay settings still have to arrive: they do not
    // count as part of it.
    read.applyTo (*target, false);

    EXPECT_EQ (target->getDelayMode(), (int) ProcessorChain::delayManual);
    EXPECT_EQ (target->getAdcGroup(), 3);
    EXPECT_FLOAT_EQ (target->getManualDelayMs(), 12.5f);
    EXPECT_TRUE (target->isDelayActive());
    EXPECT_TRUE (target->getMuteAffectsInput());
    EXPECT_EQ (target->getBusesLayout(), layoutOf (source->captureSettings()));
}

TEST (SettingsContainers, ChainOrderAndPluginsUnknownToTheSnapshotAreRecalled)
{
    SnapshotRig rig;
    auto chain = rig.makeChain ("Order");
    auto a = rig.addGain (chain.get());
    auto b = rig.addGain (chain.get());
    auto c = rig.addGain (chain.get());
    ASSERT_TRUE (a && b && c);

    ChainSettingsContainer container;
    // The capture records a, b and c at the places 0, 1 and 2; the recall below works from these
    // places.
    container.captureFrom (*chain);

    // Since then: the order changed, b went, d came.
    chain->movePlugin (0, c.get(), false);
    chain->movePlugin (1, a.get(), false);
    rig.data->removePluginContainer (b, false);
    auto d = rig.addGain (chain.get());
    ASSERT_EQ (chain->getNumPlugins(), 3);

    GlobalSnapshotFilter orderOnly;
    // With this key the chain's own settings are held back, while the order is still recalled.
    orderOnly.setFiltered (GlobalSnapshotFilter::Keys::chainSettings, true);
    rig.settings.get().setValue ("gsDoBypassWhenNoData", true);
    // a returns to the front and c to the end, which leaves d between them. Place 1 belonged to b,
    // which is gone, so its entry is passed over. d has no entry in the capture and is switched
    // off under the setting above, while a keeps its state.
    container.recallFiltered (*chain, orderOnly);

    // a to index 0, c to index 2 (beyond the end: the last place).
    EXPECT_EQ (chain->getPlugin (0), a.get());
    EXPECT_EQ (chain->getPlugin (2), c.get());
    EXPECT_TRUE (d->isBypassed());
    EXPECT_FALSE (d->isEnabled());
    EXPECT_FALSE (a->isBypassed());

    // The bypass rule does not depend on the filter.
    auto e = rig.addGain (chain.get());
    // The setting is still on from above, and e joined after the capture just as d did. Here the
    // order is held back as well, so the switching off is all that remains to be seen.
    GlobalSnapshotFilter nothingOfTheChain;
    nothingOfTheChain.setFiltered (GlobalSnapshotFilter::Keys::chainSettings, true);
    nothingOfTheChain.setFiltered (GlobalSnapshotFilter::Keys::chainOrder, true);
    container.recallFiltered (*chain, nothingOfTheChain);
    EXPECT_TRUE (e->isBypassed());
    EXPECT_FALSE (e->isEnabled());
}

// Numbers beyond what an int holds (a damaged file, or a double written where
// an integer belongs) read as the key's default instead of converting with
// undefined results.
TEST (SettingsContainers, NumbersBeyondAnIntReadAsTheirDefault)
{
    juce::ValueTree tree ("ChainSettings");
    // Valid bus configurations, so that the buses give no reason for a read problem and the check
    // for an empty problem text is about the numbers.
    tree.setProperty ("ChainMainInputBusConfig", "L R", nullptr);
    tree.setProperty ("ChainMainOutputBusConfig", "L R", nullptr);
    tree.setProperty ("ChainADCgroup", 2.15e214, nullptr);
    juce::ValueTree order ("ProcessorOrder");
    juce::ValueTree plug ("plug");
    // The entry must survive its unusable id: the order still has one element, with the id 0.
    plug.setProperty ("id", -1.0e300, nullptr);
    order.appendChild (plug, nullptr);
    tree.appendChild (order, nullptr);

    ChainSettingsContainer container;
    container.readFromValueTree (tree);
    EXPECT_TRUE (container.readProblem.isEmpty()) << container.readProblem;
    EXPECT_EQ (container.chainSettings.adcGroup, 0);
    ASSERT_EQ (container.processorOrder.size(), 1);
    EXPECT_EQ (container.processorOrder.getReference (0).processorId, 0);

    // The delay mode is treated more strictly than the numbers above: a value out of range is
    // reported as a problem. The same container is read again; its problem text was empty after
    // the first read, so the message comes from this one.
    tree.setProperty ("DelayMode", 1.0e300, nullptr);
    container.readFromValueTree (tree);
    EXPECT_TRUE (container.readProblem.contains ("delay mode")) << container.readProblem;
}
