/*
 * Checks the filter that says which items a snapshot recall leaves alone: a set flag means skip,
 * so an unset or absent one means recall. The flags sit in a ValueTree with one child for the
 * fixed keys and one for processors, looked up by id. The tests read that tree directly as well as
 * through the getters, because its names and shape are what a project stores. The later ones take
 * it through saving, copying and damaged input.
 */
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"

#include <gtest/gtest.h>

using Keys = GlobalSnapshotFilter::Keys;

TEST (GlobalSnapshotFilter, ANewFilterRecallsEverything)
{
    GlobalSnapshotFilter filter;
    EXPECT_EQ (filter.getName(), "");
    // The exact count makes an added or dropped key fail here; the loop below alone would pass
    // even on an empty list.
    EXPECT_EQ (Keys::all().size(), 18);

    for (auto& key : Keys::all())
        EXPECT_FALSE (filter.isFiltered (key)) << key.toString();

    // None of these ids has an entry, and zero, negative numbers and the largest 32-bit int must
    // read as unset like the rest.
    for (int id : { 0, 1, 42, 159, -7, 2147483647 })
        EXPECT_FALSE (filter.isProcessorFiltered (id)) << id;

    const auto& state = filter.getState();
    ASSERT_TRUE (state.hasType ("SnapshotFilter"));
    ASSERT_EQ (state.getNumChildren(), 2);
    EXPECT_TRUE (state.getChild (0).hasType ("GlobalFilter"));
    EXPECT_TRUE (state.getChild (1).hasType ("PluginFilter"));
    // The queries above ran first, so this also shows that asking for a flag does not create it.
    EXPECT_EQ (state.getChild (0).getNumProperties() + state.getChild (1).getNumProperties(), 0);
}

TEST (GlobalSnapshotFilter, KeysKeepTheirStoredSpellingAndProcessorsTheirDecimalIds)
{
    GlobalSnapshotFilter filter;
    filter.setFiltered (Keys::midiModifers, true);
    filter.setProcessorFiltered (42, true);
    filter.setProcessorFiltered (-1, true); // stored as its unsigned pattern

    const auto global = filter.getState().getChildWithName ("GlobalFilter");
    const auto processors = filter.getState().getChildWithName ("PluginFilter");
    // Read by literal name, not through the key constant, since stored data finds a flag only
    // under exactly this string.
    EXPECT_TRUE ((bool) global.getProperty ("midiModifers"));
    EXPECT_TRUE ((bool) processors.getProperty ("42"));
    // -1 as an unsigned 32-bit number is 2^32 - 1 = 4294967295.
    EXPECT_TRUE ((bool) processors.getProperty ("4294967295"));
    EXPECT_TRUE (filter.isProcessorFiltered (42));
    // 420 begins with the digits of 42, so only a match on the whole id passes.
    EXPECT_FALSE (filter.isProcessorFiltered (420));

    filter.setProcessorFiltered (42, false);
    EXPECT_FALSE (filter.isProcessorFiltered (42));
}

TEST (GlobalSnapshotFilter, GroupStatesCountTheirKeys)
{
    GlobalSnapshotFilter filter;

    // "Controllermaps" switches "controllerMap" but never counts it.
    filter.setGroupState ("Controllermaps", true);
    EXPECT_TRUE (filter.isFiltered (Keys::controllerMap));
    EXPECT_EQ (filter.getGroupState ("Controllermaps"), 0);

    // "chainEffectType" is counted but never switched by the group.
    filter.setGroupState ("SignalChains", true);
    EXPECT_FALSE (filter.isFiltered (Keys::chainEffectType));
    EXPECT_EQ (filter.getGroupState ("SignalChains"), 1);
    filter.setFiltered (Keys::chainEffectType, true);
    EXPECT_EQ (filter.getGroupState ("SignalChains"), 2);
    filter.setGroupState ("SignalChains", false);
    // The group clears just the key it switches; chainEffectType stays set, so the count drops
    // from 2 to 1 and not to 0.
    EXPECT_EQ (filter.getGroupState ("SignalChains"), 1);

    // The result is a number of set keys, not a yes or no: one of the pair gives 1, both give 2.
    filter.setFiltered (Keys::midiPatch, true);
    EXPECT_EQ (filter.getGroupState ("Routing"), 1);
    filter.setFiltered (Keys::audioPatch, true);
    EXPECT_EQ (filter.getGroupState ("Routing"), 2);

    filter.setGroupState ("MIDI", true);
    EXPECT_EQ (filter.getGroupState ("MIDI"), 2);
    EXPECT_TRUE (filter.isFiltered (Keys::midiModifers));
    EXPECT_EQ (filter.getGroupState ("midi"), 0); // group names are exact
}

TEST (GlobalSnapshotFilter, SelectAllReachesEveryKeyAndTheChainsPresentNow)
{
    DataModule::Ptr data (new DataModule (false));
    auto* chains = data->getAudioCore()->getChainManager();
    // Ids are kept instead of chains because the filter knows processors by id alone.
    const auto first = chains->createChain ("A")->getProcessorId();
    const auto second = chains->createChain ("B")->getProcessorId();

    GlobalSnapshotFilter filter;
    filter.selectAll (*data);

    for (auto& key : Keys::all())
        EXPECT_TRUE (filter.isFiltered (key)) << key.toString();

    EXPECT_TRUE (filter.isProcessorFiltered (first));
    EXPECT_TRUE (filter.isProcessorFiltered (second));

    // selectAll writes one flag for each chain that exists at the call, so a chain created
    // afterwards has no entry and is recalled.
    const auto later = chains->createChain ("C")->getProcessorId();
    EXPECT_FALSE (filter.isProcessorFiltered (later));

    filter.deselectAll (*data);
    EXPECT_FALSE (filter.isFiltered (Keys::tempoSync));
    EXPECT_FALSE (filter.isProcessorFiltered (first));
    // Deselecting stores false and keeps the entry, so the property is still there although it
    // reads as unset.
    EXPECT_TRUE (filter.getState().getChildWithName ("PluginFilter").hasProperty (juce::String (first)));
}

TEST (GlobalSnapshotFilter, StoredFormRoundTripsAndCopyKeepsTheName)
{
    GlobalSnapshotFilter filter;
    filter.setName ("Band only");
    filter.setFiltered (Keys::tempoSync, true);
    filter.setProcessorFiltered (17, true);

    // The caller supplies the outer tree; the filter adds its name as a property and its state as
    // a child.
    juce::ValueTree stored ("GlobalSnapshotFilter");
    filter.saveToValueTree (stored);
    EXPECT_EQ (stored["name"].toString(), "Band only");
    ASSERT_EQ (stored.getNumChildren(), 1);
    EXPECT_TRUE (stored.getChild (0).hasType ("SnapshotFilter"));

    // Through the binary stream, as a project file holds it.
    juce::MemoryOutputStream out;
    stored.writeToStream (out);
    const auto reread = juce::ValueTree::readFromData (out.getData(), out.getDataSize());

    GlobalSnapshotFilter loaded;
    loaded.loadFromValueTree (reread);
    EXPECT_EQ (loaded.getName(), "Band only");
    EXPECT_TRUE (loaded.isFiltered (Keys::tempoSync));
    EXPECT_FALSE (loaded.isFiltered (Keys::workspace));
    EXPECT_TRUE (loaded.isProcessorFiltered (17));
    // Comparing whole trees also catches flags that were gained or lost on the way.
    EXPECT_TRUE (loaded.getState().isEquivalentTo (filter.getState()));

    GlobalSnapshotFilter copy;
    // Named before the copy, so that a copyFrom which took the name as well would be noticed.
    copy.setName ("Mine");
    copy.copyFrom (loaded);
    EXPECT_EQ (copy.getName(), "Mine");
    EXPECT_TRUE (copy.isProcessorFiltered (17));
    // ValueTree objects share their data when assigned, so a copy without createCopy-like
    // duplication would change loaded too.
    copy.setProcessorFiltered (17, false);
    EXPECT_TRUE (loaded.isProcessorFiltered (17)); // a deep copy
}

TEST (GlobalSnapshotFilter, DamagedStoredFormsReadAsRecallEverything)
{
    GlobalSnapshotFilter unnamed;
    // With neither name nor state stored, the name falls back to "Filter", unlike the empty name
    // of a new filter.
    unnamed.loadFromValueTree (juce::ValueTree ("GlobalSnapshotFilter"));
    EXPECT_EQ (unnamed.getName(), "Filter");
    EXPECT_FALSE (unnamed.getState().isValid());

    // Without state every setter is a no-op and every item reads unset.
    unnamed.setFiltered (Keys::pluginGain, true);
    unnamed.setProcessorFiltered (3, true);
    EXPECT_FALSE (unnamed.isFiltered (Keys::pluginGain));
    EXPECT_FALSE (unnamed.isProcessorFiltered (3));
    EXPECT_EQ (unnamed.getGroupState ("Routing"), 0);

    juce::ValueTree saved ("X");
    unnamed.saveToValueTree (saved);
    EXPECT_EQ (saved.getNumChildren(), 0);

    // Copying from a fresh filter brings a valid state with it, after which the setters work
    // again.
    unnamed.copyFrom (GlobalSnapshotFilter());
    unnamed.setFiltered (Keys::pluginGain, true);
    EXPECT_TRUE (unnamed.isFiltered (Keys::pluginGain));

    // Wrong child types and values of the wrong kind.
    juce::ValueTree odd ("GlobalSnapshotFilter");
    odd.setProperty ("name", 12, nullptr);
    juce::ValueTree state ("Something");
    juce::ValueTree global ("GlobalFilter");
    // juce::var turns text that is no number, "true" or "yes" into false, so the key reads as
    // unset.
    global.setProperty ("audioPatch", "not a bool", nullptr);
    global.setProperty ("midiPatch", juce::var (juce::Array<juce::var> { 1, 2 }), nullptr);
    state.appendChild (global, nullptr);
    odd.appendChild (state, nullptr);

    GlobalSnapshotFilter filter;
    filter.loadFromValueTree (odd);
    EXPECT_EQ (filter.getName(), "12");
    EXPECT_FALSE (filter.isFiltered (Keys::audioPatch));
    // This state has no "PluginFilter" child at all, and the lookup must cope with that.
    EXPECT_FALSE (filter.isProcessorFiltered (5));

    filter.loadFromValueTree (juce::ValueTree()); // invalid: nothing changes
    EXPECT_EQ (filter.getName(), "12");
}
