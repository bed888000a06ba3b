/*
 * Takes the state of a live gain plug-in into a snapshot, list, settings container, tree or file,
 * and brings it back into the same plug-in or another one. Each test builds its own SnapshotRig,
 * gives parameters known values and stores them, or writes the stored tree by hand. Before a
 * recall a live value is moved away from the stored one, so a recall that did nothing would fail.
 * Where a list may prompt, a ScriptedSnapshotDialogs supplies the answers, which have to be set
 * before the call that asks.
 */
#include "processors/snapshots/ChainSnapshotsList.h"
#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "processors/settings/PluginSettingsContainer.h"
#include "SnapshotRig.h"
#include "TestSnapshots.h"

// Plug-in and chain snapshots on the project's VST3 gain plug-in, loaded
// through the real VST3 format.

TEST (PluginSnapshots, ASnapshotFileRoundTripKeepsEverythingButTheOwner)
{
    SnapshotRig rig;
    ScriptedSnapshotDialogs dialogs;
    auto plugin = rig.addGain (nullptr, 0.3f);
    ASSERT_NE (plugin, nullptr);
    // Parameter 0 already holds the 0.3 given to addGain; a second value makes sure the file keeps
    // more than the first parameter.
    SnapshotRig::parameter (*plugin, 2)->setValue (0.8f);

    auto& list = plugin->getPluginSnapshotList();
    list.createSnapshot ("Verse");
    ASSERT_EQ (list.getNumSnapshots(), 1);
    auto* saved = dynamic_cast<PluginSnapshot*> (list.getSnapshot (0));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getOwnerId(), plugin->getProcessorId());

    const juce::TemporaryFile file (".snp2");
    // The save takes its target from the scripted dialog, so the answer must be in place before
    // saveSnapshotToFile runs.
    dialogs.fileAnswer = file.getFile();
    list.saveSnapshotToFile (0);
    ASSERT_TRUE (file.getFile().existsAsFile());
    EXPECT_TRUE (dialogs.alerts.isEmpty()) << dialogs.alerts.joinIntoString ("\n");

    // The file is the framework's binary tree, nothing before or after it.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.getFile().loadFileAsData (bytes));
    const auto stored = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    EXPECT_TRUE (stored.hasType ("PluginSnapshot"));
    EXPECT_TRUE (stored["chunkData"].isBinaryData());

    // Copies are taken now because saved points at an object of the list and must not be used once
    // deleteSnapshot has run.
    const auto name = saved->getName();
    const auto id = saved->getUid();
    const auto type = saved->getPluginTypeId();
    const auto chunk = saved->getChunk();
    const auto program = saved->getLoadedPreset();
    juce::Array<double> values;

    for (int i = 0; i < saved->getNumParameters(); ++i)
        values.add (saved->getParameterValue (i));

    // Deleting first takes the list from one entry to none, so the count of 1 after the load can
    // only come from the file.
    dialogs.confirmAnswer = true;
    list.deleteSnapshot (0);
    list.loadSnapshotFile (file.getFile());
    ASSERT_EQ (list.getNumSnapshots(), 1);
    auto* loaded = dynamic_cast<PluginSnapshot*> (list.getSnapshot (0));
    ASSERT_NE (loaded, nullptr);

    EXPECT_EQ (loaded->getName(), name);
    EXPECT_EQ (loaded->getUid(), id);
    EXPECT_EQ (loaded->getPluginTypeId(), type);
    EXPECT_EQ (loaded->getChunk(), chunk);
    EXPECT_EQ (loaded->getLoadedPreset(), program);
    // The snapshot had the plug-in's processor id as its owner when it was created; after the trip
    // through the file the owner is 0.
    EXPECT_EQ (loaded->getOwnerId(), 0);
    ASSERT_EQ (loaded->getNumParameters(), values.size());

    for (int i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ (loaded->getParameterValue (i), values[i]) << i;

    // And it recalls what was saved.
    SnapshotRig::parameter (*plugin, 0)->setValue (0.9f);
    // Parameter 0 has to travel from 0.9 back to 0.3, while parameter 2 was not touched and has to
    // stay at its stored 0.8.
    list.recallSnapshot (0);
    EXPECT_NEAR (SnapshotRig::parameter (*plugin, 0)->getValue(), 0.3f, 1e-6f);
    EXPECT_NEAR (SnapshotRig::parameter (*plugin, 2)->getValue(), 0.8f, 1e-6f);
}

TEST (PluginSnapshots, FewerStoredValuesThanParametersSetTheRestToZero)
{
    SnapshotRig rig;
    auto plugin = rig.addGain (nullptr, 0.5f);
    ASSERT_NE (plugin, nullptr);
    const auto count = plugin->getPluginParameters().size();
    ASSERT_GE (count, 12); // "Gain", ten auxiliary parameters and what the VST3 wrapper adds

    // 0.7 is neither the stored 0.25 nor the expected 0, so a parameter the recall skipped would
    // stand out.
    for (auto* parameter : plugin->getPluginParameters())
        parameter->setValue (0.7f);

    // A stored snapshot built by hand, with a type id and parameter values but no chunkData, so
    // the values alone decide the result.
    juce::ValueTree tree ("PluginSnapshot");
    tree.setProperty ("pluginTypeId", plugin->getTypeIdString(), nullptr);
    juce::ValueTree values ("parameters");

    // Values are stored as properties named by index, P0 to P9. Parameters 10 and up therefore
    // have no stored value.
    for (int i = 0; i < 10; ++i)
        values.setProperty ("P" + juce::String (i), 0.25, nullptr);

    tree.appendChild (values, nullptr);

    PluginSnapshot snapshot;
    snapshot.readFromValueTree (tree, false);
    EXPECT_EQ (snapshot.getNumParameters(), 10);
    snapshot.recall (*plugin, false, nullptr);

    // The recall also fills up the snapshot itself: it held 10 values before and now holds one for
    // each parameter of the plug-in.
    EXPECT_EQ (snapshot.getNumParameters(), count);
    EXPECT_FLOAT_EQ (SnapshotRig::parameter (*plugin, 9)->getValue(), 0.25f);

    for (int i = 10; i < count; ++i)
        EXPECT_FLOAT_EQ (SnapshotRig::parameter (*plugin, i)->getValue(), 0.0f) << i;
}

TEST (PluginSnapshots, AFilteredParameterKeepsItsValueEvenAgainstTheChunk)
{
    SnapshotRig rig;
    auto plugin = rig.addGain (nullptr, 0.2f);
    ASSERT_NE (plugin, nullptr);
    SnapshotRig::parameter (*plugin, 2)->setValue (0.2f);

    PluginSnapshot snapshot;
    snapshot.capture (*plugin, false, false);

    SnapshotRig::parameter (*plugin, 0)->setValue (0.6f);
    SnapshotRig::parameter (*plugin, 2)->setValue (0.6f);

    SnapshotBase::ParameterFilter filter;
    // Setting an index to true takes that parameter out of the recall. Both parameters were stored
    // at 0.2 and now stand at 0.6, so 0 returns to 0.2 and 2 stays at 0.6.
    filter.set (2, true);
    snapshot.recall (*plugin, true, &filter);

    EXPECT_NEAR (SnapshotRig::parameter (*plugin, 0)->getValue(), 0.2f, 1e-6f);
    EXPECT_NEAR (SnapshotRig::parameter (*plugin, 2)->getValue(), 0.6f, 1e-6f);

    // An isolated plug-in is left alone by a recall.
    plugin->setIsolated (true);
    SnapshotRig::parameter (*plugin, 0)->setValue (0.9f);
    // No filter is passed this time, so isolation alone has to keep the 0.9 from falling back to
    // the stored 0.2.
    snapshot.recall (*plugin, true, nullptr);
    EXPECT_NEAR (SnapshotRig::parameter (*plugin, 0)->getValue(), 0.9f, 1e-6f);
}

TEST (PluginSnapshots, AFadeNeverCarriesAParameterPastItsStoredValue)
{
    SnapshotRig rig;
    auto plugin = rig.addGain (nullptr, 0.5f);
    ASSERT_NE (plugin, nullptr);
    SnapshotRig::parameter (*plugin, 1)->setValue (0.5f);

    PluginSnapshot snapshot;
    snapshot.capture (*plugin, false, false);
    SnapshotRig::parameter (*plugin, 0)->setValue (0.1f); // below its stored value
    SnapshotRig::parameter (*plugin, 1)->setValue (0.9f); // above its stored value

    // One increment for each parameter, by index, with its sign pointing from the live value
    // towards the stored one.
    juce::Array<float> increments;
    increments.add (0.3f, -0.3f);

    // Parameter 0 goes 0.1, 0.4, and then 0.7 is held at the stored 0.5; parameter 1 goes 0.9,
    // 0.6, and then 0.3 is held at 0.5. The third row shows that a step taken after arrival
    // changes nothing.
    const float expected[][2] = { { 0.4f, 0.6f }, { 0.5f, 0.5f }, { 0.5f, 0.5f } };

    for (const auto& step : expected)
    {
        snapshot.fadeStep (*plugin, increments, nullptr);
        EXPECT_NEAR (SnapshotRig::parameter (*plugin, 0)->getValue(), step[0], 1e-6f);
        EXPECT_NEAR (SnapshotRig::parameter (*plugin, 1)->getValue(), step[1], 1e-6f);
    }
}

TEST (PluginSnapshots, APluginSavedAsIsolatedGetsItsStateBackWhenLoaded)
{
    SnapshotRig rig;
    auto source = rig.addGain (nullptr, 0.35f);
    ASSERT_NE (source, nullptr);
    source->setName ("Lead Vox");
    // A recall leaves an isolated plug-in alone, so loading has to get the saved values in
    // although the state it restores includes the isolation itself.
    source->setIsolated (true);
    source->getPluginSnapshotList().createSnapshot ("A");
    source->setUseMinimalView (true);

    juce::ValueTree saved ("Plugin");
    // The current state and the snapshot list go under a nested child that is also called Plugin,
    // beside the processor settings.
    source->saveToValueTree (saved);
    EXPECT_TRUE (saved.getChildWithName ("ProcessorSettingsContainer").isValid());
    EXPECT_TRUE (saved.getChildWithName ("Plugin").getChildWithName ("PluginSnapshot").isValid());
    EXPECT_TRUE (saved.getChildWithName ("Plugin").getChildWithName ("PluginSnapshotList").isValid());

    // Starts at 1.0 so that the 0.35 found later must have come from the tree.
    auto target = rig.addGain (nullptr, 1.0f);
    PluginSettingsContainer read;
    read.readPluginFromValueTree (saved);
    read.applyTo (*target, true);

    EXPECT_NEAR (SnapshotRig::parameter (*target, 0)->getValue(), 0.35f, 1e-6f);
    EXPECT_TRUE (target->isIsolated());
    // Loading takes over the saved id as well, unlike duplicating a plug-in inside a chain, which
    // gives the copy an id of its own.
    EXPECT_EQ (target->getProcessorId(), source->getProcessorId());
    EXPECT_EQ (target->getName(), "Lead Vox");
    EXPECT_TRUE (target->getUseMinimalView());
    ASSERT_EQ (target->getPluginSnapshotList().getNumSnapshots(), 1);
    EXPECT_EQ (target->getPluginSnapshotList().getSnapshot (0)->getUid(), source->getPluginSnapshotList().getSnapshot (0)->getUid());
}

TEST (PluginSnapshots, AGlobalRecallWithTheChunkFilteredSetsOnlyParameters)
{
    SnapshotRig rig;
    auto plugin = rig.addGain (nullptr, 0.4f);
    ASSERT_NE (plugin, nullptr);
    plugin->setOutputGain (0.5f);

    // The container captures the plug-in as it is here, with parameter 0 at 0.4 and output gain at
    // 0.5; both are changed right after.
    PluginSettingsContainer container (*plugin);
    SnapshotRig::parameter (*plugin, 0)->setValue (0.8f);
    plugin->setOutputGain (1.0f);

    GlobalSnapshotFilter noChunk;
    // True means left out of the recall. Without the chunk, the stored parameter value and the
    // output gain must still come back.
    noChunk.setFiltered (GlobalSnapshotFilter::Keys::pluginProgramChunk, true);
    container.recallFiltered (*plugin, noChunk);
    EXPECT_NEAR (SnapshotRig::parameter (*plugin, 0)->getValue(), 0.4f, 1e-6f);
    EXPECT_EQ (plugin->getOutputGain(), 0.5f);
    EXPECT_FALSE (plugin->isIsolated());

    GlobalSnapshotFilter noSettings;
    noSettings.setFiltered (GlobalSnapshotFilter::Keys::pluginSettings, true);
    // The recall before this one put the parameter back to 0.4, so it is moved again; with the
    // settings filtered it must stay at 0.8.
    SnapshotRig::parameter (*plugin, 0)->setValue (0.8f);
    container.recallFiltered (*plugin, noSettings);
    EXPECT_NEAR (SnapshotRig::parameter (*plugin, 0)->getValue(), 0.8f, 1e-6f);
}

TEST (PluginSnapshots, ADuplicatedPluginTakesEverythingButItsIdAndName)
{
    SnapshotRig rig;
    auto chain = rig.makeChain ("Dup");
    auto source = rig.addGain (chain.get(), 0.65f);
    ASSERT_NE (source, nullptr);
    source->setName ("Keys");
    source->setInputGain (0.5f);
    source->getPluginSnapshotList().createSnapshot ("Chorus");

    // With true as the last argument the plug-in is copied rather than moved. The index is one
    // past the last plug-in, so the copy lands at index 1.
    chain->movePlugin (chain->getNumPlugins(), source.get(), true);
    ASSERT_EQ (chain->getNumPlugins(), 2);
    auto* copy = chain->getPlugin (1);

    EXPECT_NE (copy->getProcessorId(), source->getProcessorId());
    // The qualified call reads the name through the base class, whatever getName the plug-in's own
    // class declares.
    EXPECT_NE (copy->KsProcessorBase::getName(), "Keys");
    EXPECT_NEAR (SnapshotRig::parameter (*copy, 0)->getValue(), 0.65f, 1e-6f);
    EXPECT_EQ (copy->getInputGain(), 0.5f);
    ASSERT_EQ (copy->getPluginSnapshotList().getNumSnapshots(), 1);
    EXPECT_EQ (copy->getPluginSnapshotList().getSnapshot (0)->getName(), "Chorus");
}

TEST (ChainSnapshots, RecallFindsEachPluginByItsIdWhereverItStandsNow)
{
    SnapshotRig rig;
    auto chain = rig.makeChain ("Chain");
    // Three different values, so that a value handed to the wrong plug-in shows.
    auto a = rig.addGain (chain.get(), 0.1f);
    auto b = rig.addGain (chain.get(), 0.2f);
    auto c = rig.addGain (chain.get(), 0.3f);
    ASSERT_TRUE (a && b && c);

    auto& list = chain->getChainSnapshotsList();
    list.createSnapshot ("Song");
    ASSERT_EQ (list.getNumSnapshots(), 1);

    // c to the front, new values everywhere, b isolated, and one plug-in that
    // the snapshot never saw.
    chain->movePlugin (0, c.get(), false);
    for (auto* plugin : { a.get(), b.get(), c.get() })
        SnapshotRig::parameter (*plugin, 0)->setValue (0.9f);
    b->setIsolated (true);
    auto d = rig.addGain (chain.get(), 0.9f);

    // Matching by position would give c, now at index 0, the 0.1 stored for a. By id, a and c get
    // their own values back, b keeps 0.9 because it is isolated, and d keeps 0.9 because the
    // snapshot has nothing for it.
    list.recallSnapshot (0);
    EXPECT_NEAR (SnapshotRig::parameter (*a, 0)->getValue(), 0.1f, 1e-6f);
    EXPECT_NEAR (SnapshotRig::parameter (*b, 0)->getValue(), 0.9f, 1e-6f);
    EXPECT_NEAR (SnapshotRig::parameter (*c, 0)->getValue(), 0.3f, 1e-6f);
    EXPECT_NEAR (SnapshotRig::parameter (*d, 0)->getValue(), 0.9f, 1e-6f);

    // The tree of a chain without plug-ins holds an empty container child.
    auto empty = rig.makeChain ("Empty");
    empty->getChainSnapshotsList().createSnapshot ("Nothing");
    // The list's tree has one child for each snapshot, so child 0 is the one just created.
    const auto tree = empty->getChainSnapshotsList().writeToValueTree().getChild (0);
    EXPECT_EQ (tree["pluginTypeId"].toString(), "chain");
    EXPECT_TRUE (tree.getChildWithName ("PluginSnapshot").isValid());
    EXPECT_EQ (tree.getChildWithName ("PluginSnapshot").getNumChildren(), 0);
}

TEST (PluginSnapshots, ASnapshotOfAnotherKindOfPluginIsLoadedOnlyWhenTheUserAgrees)
{
    SnapshotRig rig;
    ScriptedSnapshotDialogs dialogs;
    auto plugin = rig.addGain (nullptr, 0.5f);
    ASSERT_NE (plugin, nullptr);
    auto& list = plugin->getPluginSnapshotList();
    // Zulu comes after Alpha by name, so a list that sorted its entries would put the snapshot
    // loaded later in front.
    list.createSnapshot ("Zulu");

    juce::ValueTree foreign ("PluginSnapshot");
    foreign.setProperty ("name", "Alpha", nullptr);
    foreign.setProperty ("uId", (juce::int64) 4242, nullptr);
    // Any type id that differs from the gain plug-in's will do; it is what makes the list ask
    // before loading.
    foreign.setProperty ("pluginTypeId", "LV2-Reverb-1-2", nullptr);
    foreign.appendChild (juce::ValueTree ("parameters"), nullptr);
    juce::MemoryOutputStream stream;
    foreign.writeToStream (stream);
    const juce::TemporaryFile file (".snp2");
    ASSERT_TRUE (file.getFile().replaceWithData (stream.getData(), stream.getDataSize()));

    // With the answer no, the question is asked but the list keeps its single entry.
    dialogs.confirmAnswer = false;
    list.loadSnapshotFile (file.getFile());
    EXPECT_EQ (list.getNumSnapshots(), 1);
    EXPECT_TRUE (dialogs.questions[dialogs.questions.size() - 1].startsWith ("Wrong snapshot type: "));

    dialogs.confirmAnswer = true;
    list.loadSnapshotFile (file.getFile());
    ASSERT_EQ (list.getNumSnapshots(), 2);
    EXPECT_EQ (list.getSnapshot (1)->getName(), "Alpha"); // at the end, unsorted
    EXPECT_EQ (list.getSnapshot (1)->getUid(), 4242u);

    // Pasting refuses another kind and copies the same kind under a new id.
    list.pasteSnapshot (list.getSnapshot (1));
    // Unlike loading a file, pasting another kind offers no choice: the list stays at two and a
    // message is shown.
    EXPECT_EQ (list.getNumSnapshots(), 2);
    ASSERT_EQ (dialogs.messages.size(), 1);
    EXPECT_TRUE (dialogs.messages[0].startsWith ("Wrong Snapshot Type: This Plugin Snapshot was made with a different plugin type"));
    auto other = rig.addGain (nullptr, 0.5f);
    // The source entry belongs to another plug-in's list; the same type id is enough for the paste
    // to be accepted.
    other->getPluginSnapshotList().pasteSnapshot (list.getSnapshot (0));
    ASSERT_EQ (other->getPluginSnapshotList().getNumSnapshots(), 1);
    EXPECT_EQ (other->getPluginSnapshotList().getSnapshot (0)->getName(), "Zulu");
}
