/*
 * Builds real chains, stores them as a tree or a file, damages or edits the stored copy, and
 * checks what a load makes of it. The usual path is makeFullChain, then saveToFile or
 * writeToValueTree, an edit through helpers that reach into the tree, writeFile, and a load. Where
 * a load must be refused, the state taken beforehand is compared with the state after it. Scripted
 * dialogs stand in for the user: their file answer has to be set before a call that asks for a
 * file, and their alerts cleared before a load whose alerts are counted.
 */
#include "processors/snapshots/ChainSnapshotsList.h"
#include "project/KsProject.h"
#include "SnapshotRig.h"
#include "TestSnapshots.h"

#include <functional>
#include <limits>

// The chain tree and the ".chain" file on real chains of the VST3 gain
// plug-in, and damaged chain and snapshot files against a chain and a plug-in
// that are already loaded.

namespace
{
// The ids come in chain order, so comparing two of these arrays also checks the order of the
// plug-ins.
juce::Array<int> pluginIds (const ProcessorChain& chain)
{
    juce::Array<int> ids;

    for (int i = 0; i < chain.getNumPlugins(); ++i)
        ids.add (chain.getPlugin (i)->getProcessorId());

    return ids;
}

// What a user would see of a chain, without the capture times.
struct ChainLook
{
    // Everything is read at construction, so a look taken before a load can be held against one
    // taken after it. The parameter values are gathered one array per plug-in, in chain order.
    explicit ChainLook (ProcessorChain& chain)
        : name (chain.getName()), ids (pluginIds (chain)), snapshots (chain.getChainSnapshotsList().writeToValueTree()),
          settings (chain.captureSettings())
    {
        for (int i = 0; i < chain.getNumPlugins(); ++i)
            values.add (SnapshotRig::parameterValues (*chain.getPlugin (i)));
    }

    // Uses EXPECT rather than ASSERT, so one damaged file reports all its differences at once. The
    // ids matter most: a chain that was emptied and rebuilt with equal plug-ins would still differ
    // by its new ids. Of the settings, the colour and the input buses are compared.
    void expectSameAs (const ChainLook& other, const juce::String& what) const
    {
        EXPECT_EQ (name, other.name) << what;
        EXPECT_EQ (ids, other.ids) << what;
        // Compares the content of the two trees. ValueTree's == would ask whether both refer to
        // the same shared node, which two separately written trees do not.
        EXPECT_TRUE (snapshots.isEquivalentTo (other.snapshots)) << what;
        EXPECT_EQ (settings.colour, other.settings.colour) << what;
        EXPECT_EQ (settings.inputBuses, other.settings.inputBuses) << what;
        EXPECT_EQ (values, other.values) << what;
    }

    juce::String name;
    juce::Array<int> ids;
    juce::ValueTree snapshots;
    ChainSettingsValues settings;
    juce::Array<juce::Array<float>> values;
};

// The byte count leaves out the terminating zero, so "abc" gives three bytes and the file holds
// exactly the text.
juce::MemoryBlock textOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

// A ValueTree is a reference to shared data, so setting a property on the returned child changes
// the tree that was passed in. A missing child comes back as an invalid tree, which takes no
// properties; the edits below therefore rely on a tree written by a full chain.
juce::ValueTree settingsOf (juce::ValueTree& chain) { return chain.getChildWithName ("ChainSettings"); }
juce::ValueTree stateOf (juce::ValueTree& chain) { return settingsOf (chain).getChildWithName ("ProcessorSettingsContainer").getChildWithName ("processorState"); }

juce::ValueTree firstPluginSnapshot (juce::ValueTree& chain)
{
    return chain.getChildWithName ("ChainPlugins").getChild (0).getChildWithName ("Plugin").getChildWithName ("PluginSnapshot");
}

// Changes the first plug-in's stored VST3 state in place.
void changeChunk (juce::ValueTree& chain, const std::function<void (juce::MemoryBlock&)>& change)
{
    // The stored block is copied, changed and set again, because the edit works on the copy and
    // not on the property. The property must hold binary data, or there is no block to
    // dereference. Callers count offsets in the wrapped state: the last byte is the terminator,
    // the one before it the end of the text.
    auto snapshot = firstPluginSnapshot (chain);
    auto chunk = *snapshot["chunkData"].getBinaryData();
    change (chunk);
    snapshot.setProperty ("chunkData", chunk, nullptr);
}

// Sets the main bus counts and drops the configurations that would win over them.
std::function<void (juce::ValueTree&)> mainInputCount (const juce::String& count)
{
    // The count is captured by value, since the function outlives the argument it was made from.
    // It sets the input count alone; the case without any channels sets the output count itself.
    return [count] (juce::ValueTree& chain)
    {
        auto settings = settingsOf (chain);
        settings.removeProperty ("ChainMainInputBusConfig", nullptr);
        settings.removeProperty ("ChainMainOutputBusConfig", nullptr);
        settings.setProperty ("ChainInputCount", count, nullptr);
    };
}

std::function<void (juce::ValueTree&)> setSetting (const juce::String& key, const juce::String& value)
{
    // Key and value are captured as copies because the strings passed in are temporaries, gone
    // before the change is run. The bus configurations stay in place, unlike with mainInputCount.
    return [key, value] (juce::ValueTree& chain) { settingsOf (chain).setProperty (key, value, nullptr); };
}

// Pairs a label for failure messages with a change to a good chain tree. The result must still be
// writable as XML, and a load must refuse it as a whole, with one alert. A value that is merely
// clamped does not belong here; see ValuesBeyondTheirRangeAreClampedToIt.
std::vector<std::pair<juce::String, std::function<void (juce::ValueTree&)>>> wellFormedBadChains()
{
    return {
        { "only the settings", [] (juce::ValueTree& c) { c.removeChild (c.getChildWithName ("ChainPlugins"), nullptr); } },
        { "a byte changed in the plug-in list's tag", [] (juce::ValueTree& c)
          {
              // A tree's type is fixed when it is made, so renaming means copying the content into
              // a new tree of the other type. Index 1 puts it back where the plug-in list stood,
              // between the settings and the snapshot list.
              auto renamed = c.getChildWithName ("ChainPlugins").createCopy();
              auto list = juce::ValueTree ("ChainPlugin5");
              list.copyPropertiesAndChildrenFrom (renamed, nullptr);
              c.removeChild (c.getChildWithName ("ChainPlugins"), nullptr);
              c.addChild (list, 1, nullptr);
          } },
        { "100000 input channels", mainInputCount ("100000") },
        { "no input channels", mainInputCount ("0") },
        { "no channels at all", [] (juce::ValueTree& c)
          {
              // mainInputCount returns a function, which is called on the tree at once. It also
              // drops the output configuration, so that the zero output count set next is not
              // overruled by it.
              mainInputCount ("0") (c);
              settingsOf (c).setProperty ("ChainOutputCount", "0", nullptr);
          } },
        { "a negative input count", mainInputCount ("-5") },
        { "an input count that is no number", mainInputCount ("abc") },
        { "a side chain of 65 channels", setSetting ("SideChainCount", "65") },
        { "an old single count of 1e9", [] (juce::ValueTree& c) { settingsOf (c).setProperty ("ChainIOcount", "1000000000", nullptr); } },
        { "discrete channel 1000000000", setSetting ("ChainMainInputBusConfig", "1000000000") },
        { "a one-channel discrete input", setSetting ("ChainMainInputBusConfig", "1") },
        { "an output configuration of 1e308", setSetting ("ChainMainOutputBusConfig", "1e308") },
        { "an unknown channel name", setSetting ("ChainMainOutputBusConfig", "L Q") },
        { "three channels, which the gain plug-in refuses", [] (juce::ValueTree& c)
          {
              // Input and output get the same three channels, so the layout is consistent in
              // itself and the refusal has to come from asking the plug-in.
              setSetting ("ChainMainInputBusConfig", "L R C") (c);
              setSetting ("ChainMainOutputBusConfig", "L R C") (c);
          } },
        { "an input gain that is no number", [] (juce::ValueTree& c) { stateOf (c).setProperty ("inputGain", "nan", nullptr); } },
        { "an infinite output gain", [] (juce::ValueTree& c) { stateOf (c).setProperty ("outputGain", "1e999", nullptr); } },
        { "a manual delay that is no number", setSetting ("ManualDelayMs", "nan") },
        { "an unknown delay mode", setSetting ("DelayMode", "7") },
        { "a parameter value that is no number", [] (juce::ValueTree& c)
          { firstPluginSnapshot (c).getChildWithName ("parameters").setProperty ("P0", "nan", nullptr); } },
        // The plug-in's stored state as the VST3 host wraps it: magic, text
        // length, text, a zero byte.
        { "a state whose terminator is changed", [] (juce::ValueTree& c)
          { changeChunk (c, [] (juce::MemoryBlock& b) { b[b.getSize() - 1] = 'x'; }); } },
        { "a state that declares a longer text", [] (juce::ValueTree& c)
          { changeChunk (c, [] (juce::MemoryBlock& b) { b[4] = (char) (b[4] + 1); }); } },
        { "a state cut inside a character", [] (juce::ValueTree& c)
          { changeChunk (c, [] (juce::MemoryBlock& b) { b[b.getSize() - 2] = (char) 0xf0; }); } },
        { "a state that is not the host's", [] (juce::ValueTree& c)
          { changeChunk (c, [] (juce::MemoryBlock& b) { b[0] = 0; }); } },
    };
}

// Tests declare the rig before their chains and plug-ins, so these are released first. The
// destructor deletes the folder while the base rig is still alive.
struct ChainFileRig : SnapshotRig
{
    // createTempFile only picks an unused name, so the folder has to be created here.
    ChainFileRig() { EXPECT_TRUE (folder.createDirectory()); }
    ~ChainFileRig() { folder.deleteRecursively(); }

    // A chain of two gain plug-ins with a chain snapshot, a colour and a
    // manual delay.
    std::shared_ptr<ProcessorChain> makeFullChain (const juce::String& name)
    {
        // The two gains differ so that a swapped order shows up in the values. The snapshot is
        // taken last, when both plug-ins are in the chain and set to 0.2 and 0.7; later tests
        // expect those values from a recall.
        auto chain = makeChain (name);
        addGain (chain.get(), 0.2f);
        addGain (chain.get(), 0.7f);
        chain->setColour (0xff336699);
        chain->setManualDelayMs (5.0f);
        chain->setDelayMode (ProcessorChain::delayManual);
        chain->getChainSnapshotsList().createSnapshot ("Intro");
        return chain;
    }

    // Replaces a file of the same name, which lets the loops below reuse one name for all their
    // cases.
    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& content)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        return file;
    }

    // fileAnswer serves saving and loading alike and stays set until it is replaced, so a save can
    // be followed by a load of the same file.
    ScriptedSnapshotDialogs dialogs;
    juce::File folder { juce::File::createTempFile ("chains") };
};
} // namespace

TEST (ChainFiles, AChainFileLoadsIntoAnotherChainWithNewPluginsAndItsSnapshots)
{
    // The file is saved from one chain and loaded into another while the first is still loaded.
    // Name and view order must remain the target's own, while colour, delay mode, plug-ins and
    // snapshots come from the file.
    ChainFileRig rig;
    auto source = rig.makeFullChain ("Guitar");
    const auto file = rig.folder.getChildFile ("guitar.chain");
    rig.dialogs.fileAnswer = file;
    source->saveToFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (rig.dialogs.questions.contains ("Save Chain To File *.chain"));

    // The framework's default XML text: declaration, "\r\n" line ends, long
    // attribute lists wrapped.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);
    EXPECT_TRUE (text.contains ("\r\n<KestrumChain "));
    // Once every "\r\n" pair is taken out, a line feed that is left must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", {}).containsChar ('\n'));

    // A second parser confirms that the file is well-formed. The test needs xmllint on the machine
    // and fails without it. Reading all the output first lets the process finish before its exit
    // code is asked for.
    juce::ChildProcess xmllint;
    ASSERT_TRUE (xmllint.start (juce::StringArray { "xmllint", "--noout", file.getFullPathName() }));
    const auto complaints = xmllint.readAllProcessOutput();
    EXPECT_EQ (xmllint.getExitCode(), 0u) << complaints;

    // The order of the three children is part of the format checked here; the case with the
    // changed list tag counts on the plug-in list being at index 1.
    const auto root = juce::ValueTree::fromXml (text);
    ASSERT_EQ (root.getNumChildren(), 3);
    EXPECT_TRUE (root.getChild (0).hasType ("ChainSettings"));
    EXPECT_TRUE (root.getChild (1).hasType ("ChainPlugins"));
    EXPECT_TRUE (root.getChild (2).hasType ("ChainSnapshotList"));
    EXPECT_TRUE (root.hasProperty ("ChainViewOrder"));

    auto target = rig.makeChain ("Bass");
    target->setViewOrder (7);
    // The plug-in that the load must replace. Its id is noted first, then the pointer is dropped
    // so that the test does not keep the removed plug-in alive.
    auto old = rig.addGain (target.get(), 0.9f);
    const auto oldId = old->getProcessorId();
    old.reset();

    // The dialog still answers with guitar.chain, set before the save.
    target->loadFromFile();
    ASSERT_EQ (target->getNumPlugins(), 2);
    EXPECT_EQ (target->getName(), "Bass");
    EXPECT_EQ (target->getViewOrder(), 7);
    EXPECT_EQ (target->getColour(), 0xff336699u);
    EXPECT_EQ (target->getDelayMode(), (int) ProcessorChain::delayManual);

    const auto sourceIds = pluginIds (*source);
    const auto newIds = pluginIds (*target);

    for (auto id : newIds)
    {
        EXPECT_FALSE (sourceIds.contains (id));
        EXPECT_NE (id, oldId);
    }

    EXPECT_NE (newIds[0], newIds[1]);
    EXPECT_NEAR (SnapshotRig::parameter (*target->getPlugin (0), 0)->getValue(), 0.2f, 1e-6f);
    EXPECT_NEAR (SnapshotRig::parameter (*target->getPlugin (1), 0)->getValue(), 0.7f, 1e-6f);

    // The chain snapshot came along and recalls into the new plug-ins.
    auto& snapshots = target->getChainSnapshotsList();
    ASSERT_EQ (snapshots.getNumSnapshots(), 1);
    EXPECT_EQ (snapshots.getSnapshot (0)->getName(), "Intro");
    // Loading has already set this gain to 0.2, so it is moved to 1.0 first; otherwise a recall
    // that did nothing would pass.
    SnapshotRig::parameter (*target->getPlugin (0), 0)->setValue (1.0f);
    snapshots.recallSnapshot (0);
    EXPECT_NEAR (SnapshotRig::parameter (*target->getPlugin (0), 0)->getValue(), 0.2f, 1e-6f);
}

TEST (ChainFiles, TheChainTreeRoundTripsWithItsIdsForAProject)
{
    // The counterpart to loading a file: from a project's tree the chain takes its stored name, id
    // and view order, and the plug-ins and snapshot keep their ids too.
    ChainFileRig rig;
    auto source = rig.makeFullChain ("Drums");
    source->setViewOrder (4);
    juce::ValueTree tree ("Chain");
    source->writeToValueTree (tree);
    // Ids are noted before the source's plug-ins leave the project. They have to leave, because
    // stored ids that are still in use are replaced by fresh ones.
    const auto ids = pluginIds (*source);
    const auto snapshotId = source->getChainSnapshotsList().getSnapshot (0)->getUid();

    // A project load starts from an empty chain; the stored plug-ins left.
    for (auto id : ids)
        rig.data->removePluginContainer (rig.data->getPluginManager()->getSharedPlugin (source->getPluginById (id)), false);

    auto loaded = rig.makeChain ("Fresh");
    loaded->loadFromValueTree (tree, true, nullptr);
    EXPECT_EQ (pluginIds (*loaded), ids);
    EXPECT_EQ (loaded->getName(), "Drums");
    EXPECT_EQ (loaded->getProcessorId(), source->getProcessorId());
    EXPECT_EQ (loaded->getViewOrder(), 4);
    ASSERT_EQ (loaded->getChainSnapshotsList().getNumSnapshots(), 1);
    EXPECT_EQ (loaded->getChainSnapshotsList().getSnapshot (0)->getUid(), snapshotId);
}

TEST (ChainFiles, DamagedChainFilesAreToldAndChangeNothing)
{
    // Loads one damaged file after another into the same chain. As none may change it, a single
    // look taken at the start serves for all of them.
    ChainFileRig rig;
    auto chain = rig.makeFullChain ("Live");
    const ChainLook before (*chain);

    const auto good = rig.folder.getChildFile ("good.chain");
    ASSERT_TRUE (chain->saveToFile (good));
    const auto goodText = good.loadFileAsString();

    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::MemoryBlock noise (3000);
    juce::Random (99).fillBitsRandomly (noise.getData(), noise.getSize());

    // These files fail before any value is looked at. The nesting case opens 100000 tags and
    // closes none, which would exhaust the stack of a parser that recurses without a limit. The
    // recipe is sound XML that has none of a chain's children.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> files {
        { "empty", {} },
        { "cut short", textOf (goodText.substring (0, goodText.length() / 2)) },
        { "not XML", textOf ("a chain, honestly") },
        { "document type", textOf ("<?xml version=\"1.0\"?>\n<!DOCTYPE KestrumChain [<!ENTITY x \"y\">]>\n<KestrumChain/>") },
        { "deep nesting", textOf (juce::String::repeatedString ("<a>", 100000)) },
        { "something else", textOf ("<?xml version=\"1.0\"?>\n<Recipe><Flour/></Recipe>") },
        { "random bytes", noise },
    };

    // Well-formed files with values no chain can use; each one must be
    // refused before the chain loses its plug-ins.
    for (const auto& [what, change] : wellFormedBadChains())
    {
        // The good text is parsed anew for each case, so that changes do not add up.
        auto tree = juce::ValueTree::fromXml (goodText);
        change (tree);
        files.push_back ({ what, textOf (tree.toXmlString()) });
    }

    // Counted over the whole project: plug-ins created for a refused load and then left behind
    // would not show in the chain itself.
    const auto pluginsInProject = rig.data->getPluginManager()->getNumPlugins();

    for (const auto& [what, content] : files)
    {
        rig.dialogs.alerts.clear();
        rig.dialogs.fileAnswer = rig.writeFile ("damaged.chain", content);
        chain->loadFromFile();
        EXPECT_EQ (rig.data->getPluginManager()->getNumPlugins(), pluginsInProject) << what;

        EXPECT_EQ (rig.dialogs.alerts.size(), 1) << what;
        // Indexing an empty StringArray gives an empty string, so a missing alert fails this check
        // instead of crashing the test.
        EXPECT_TRUE (rig.dialogs.alerts[0].startsWith ("Load Chain From File: damaged.chain could not be loaded")) << what;
        before.expectSameAs (ChainLook (*chain), what);
    }

    // A chain file whose root has another name but the chain's children loads.
    const auto renamed = rig.writeFile ("renamed.chain", textOf (goodText.replace ("KestrumChain", "SomeOtherChain")));
    // Clears the alert of the last damaged file. The overload that takes a file reports success
    // directly, and the text replacement has renamed the opening and the closing tag alike.
    rig.dialogs.alerts.clear();
    EXPECT_TRUE (chain->loadFromFile (renamed));
    EXPECT_TRUE (rig.dialogs.alerts.isEmpty());
    EXPECT_EQ (chain->getNumPlugins(), 2);
}

TEST (ChainFiles, ValuesBeyondTheirRangeAreClampedToIt)
{
    // Finite gains, delays and parameter values outside their range are accepted and moved to the
    // nearest limit: input gain 7.5 becomes 4, output gain -2 becomes 0, a delay of 5000 ms
    // becomes 1000 and parameter value 3 becomes 1. Values that are not finite are refused
    // instead.
    ChainFileRig rig;
    auto source = rig.makeFullChain ("Keys");
    juce::ValueTree tree (ProcessorChain::chainFileRootType);
    source->writeToValueTree (tree);
    stateOf (tree).setProperty ("inputGain", "7.5", nullptr);
    stateOf (tree).setProperty ("outputGain", "-2", nullptr);
    settingsOf (tree).setProperty ("ManualDelayMs", "5000", nullptr);
    firstPluginSnapshot (tree).getChildWithName ("parameters").setProperty ("P0", "3", nullptr);

    auto target = rig.makeChain ("Target");
    ASSERT_TRUE (target->loadFromFile (rig.writeFile ("loud.chain", textOf (tree.toXmlString()))));
    EXPECT_TRUE (rig.dialogs.alerts.isEmpty()) << rig.dialogs.alerts.joinIntoString ("\n");
    EXPECT_EQ (target->getInputGain(), 4.0f);
    EXPECT_EQ (target->getOutputGain(), 0.0f);
    EXPECT_EQ (target->captureSettings().manualDelayMs, 1000.0f);
    ASSERT_EQ (target->getNumPlugins(), 2);
    EXPECT_EQ (SnapshotRig::parameter (*target->getPlugin (0), 0)->getValue(), 1.0f);
}

// In a project, a chain whose settings hold a value out of range keeps its own
// settings (none of the stored ones are applied) and says so; its plug-ins load.
TEST (ChainFiles, AProjectChainWithSettingsOutOfRangeKeepsItsOwnAndSaysSo)
{
    ChainFileRig rig;
    auto source = rig.makeFullChain ("Bass");
    juce::ValueTree tree ("Chain");
    source->writeToValueTree (tree);
    // Set as a real double, since this tree goes straight to the load without passing through
    // text.
    stateOf (tree).setProperty ("inputGain", std::numeric_limits<double>::infinity(), nullptr);
    rig.data->getAudioCore()->getChainManager()->removeAllChains();

    auto loaded = rig.makeChain ("Fresh");
    loaded->loadFromValueTree (tree, true, nullptr);
    ASSERT_EQ (rig.dialogs.alerts.size(), 1);
    EXPECT_TRUE (rig.dialogs.alerts[0].contains ("inputGain")) << rig.dialogs.alerts[0];
    // The infinite gain spoils the whole group: the stored colour is valid, yet the chain keeps
    // its own 0. The plug-ins are loaded regardless.
    EXPECT_EQ (loaded->getInputGain(), 1.0f);
    EXPECT_EQ (loaded->getColour(), 0u);
    EXPECT_EQ (loaded->getNumPlugins(), 2);
}

// A project loaded twice, or a damaged one, stores plug-in ids that are
// already taken: the plug-ins get fresh ones, and the chain snapshots of the
// same load follow them instead of reaching the other chain's plug-ins.
TEST (ChainFiles, StoredPluginIdsThatAreTakenAreRenewedAndTheChainSnapshotsFollow)
{
    // The source stays loaded, so both stored plug-in ids are taken when the tree is read.
    ChainFileRig rig;
    auto source = rig.makeFullChain ("Drums");
    juce::ValueTree tree ("Chain");
    source->writeToValueTree (tree);
    const auto sourceIds = pluginIds (*source);

    auto loaded = rig.makeChain ("Again");
    loaded->loadFromValueTree (tree, true, nullptr);
    const auto ids = pluginIds (*loaded);
    ASSERT_EQ (ids.size(), 2);
    EXPECT_NE (ids[0], ids[1]);

    for (auto id : ids)
    {
        EXPECT_FALSE (sourceIds.contains (id)) << id;
        // Looking the new id up in the whole project must lead to this chain's plug-in and not to
        // the source's.
        EXPECT_EQ (rig.data->getPluginManager()->getPluginById (id), loaded->getPluginById (id));
    }

    // The snapshot holds 0.2, so 0.9 and 1.0 tell the outcomes apart. A recall that followed the
    // old id would turn the source's 0.9 into 0.2 and leave the loaded plug-in at 1.0.
    SnapshotRig::parameter (*source->getPlugin (0), 0)->setValue (0.9f);
    SnapshotRig::parameter (*loaded->getPlugin (0), 0)->setValue (1.0f);
    loaded->getChainSnapshotsList().recallSnapshot (0);
    EXPECT_NEAR (SnapshotRig::parameter (*loaded->getPlugin (0), 0)->getValue(), 0.2f, 1e-6f);
    EXPECT_NEAR (SnapshotRig::parameter (*source->getPlugin (0), 0)->getValue(), 0.9f, 1e-6f);
}

TEST (ChainFiles, DamagedSnapshotFilesAreToldAndLeaveThePluginAsItWas)
{
    // The plug-in stands outside any chain. Its list holds one snapshot, which is saved as the
    // good file that most of the damaged ones are derived from.
    ChainFileRig rig;
    auto plugin = rig.addGain (nullptr, 0.4f);
    ASSERT_NE (plugin, nullptr);
    auto& list = plugin->getPluginSnapshotList();
    list.createSnapshot ("Kept");

    const auto good = rig.folder.getChildFile ("good.snp2");
    rig.dialogs.fileAnswer = good;
    list.saveSnapshotToFile (0);
    juce::MemoryBlock goodBytes;
    ASSERT_TRUE (good.loadFileAsData (goodBytes));

    std::vector<std::pair<juce::String, juce::MemoryBlock>> files;

    // Cuts at 0, 37, 74 and so on, below the full size, so no case is the complete file.
    for (size_t length = 0; length < goodBytes.getSize(); length += 37)
        files.push_back ({ "cut at " + juce::String ((int) length), juce::MemoryBlock (goodBytes.getData(), length) });

    juce::MemoryOutputStream hugeCount;
    // The 15 bytes are the 14 letters of the type name and its terminating zero. A JUCE compressed
    // integer follows: 4 says how many bytes come next, and these, lowest first, give 0x7fffffff,
    // or 2147483647 properties. The stream ends there, so a reader must not trust the count.
    hugeCount.write ("PluginSnapshot", 15);
    for (int b : { 4, 0xff, 0xff, 0xff, 0x7f })
        hugeCount.writeByte ((char) b);
    files.push_back ({ "huge property count", hugeCount.getMemoryBlock() });

    // A readable stream of the wrong type, which has to be refused by its name.
    juce::MemoryOutputStream otherTree;
    juce::ValueTree ("ChainSnapshot").writeToStream (otherTree);
    files.push_back ({ "a chain snapshot", otherTree.getMemoryBlock() });

    juce::MemoryBlock noise (2048);
    juce::Random (5).fillBitsRandomly (noise.getData(), noise.getSize());
    files.push_back ({ "random bytes", noise });

    // Sound streams with values that must not reach the plug-in.
    const auto goodTree = juce::ValueTree::readFromData (goodBytes.getData(), goodBytes.getSize());
    // Each change is made on a deep copy, so the good tree stays intact for the next case.
    auto withChange = [&goodTree] (const std::function<void (juce::ValueTree&)>& change)
    {
        auto tree = goodTree.createCopy();
        change (tree);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    };

    files.push_back ({ "a parameter that is no number", withChange ([] (juce::ValueTree& t)
                       { t.getChildWithName ("parameters").setProperty ("P0", std::numeric_limits<double>::quiet_NaN(), nullptr); }) });
    files.push_back ({ "a state whose terminator is changed", withChange ([] (juce::ValueTree& t)
                       {
                           // The block is copied out and set again, since the change is made on
                           // the copy.
                           auto chunk = *t["chunkData"].getBinaryData();
                           chunk[chunk.getSize() - 1] = 'x';
                           t.setProperty ("chunkData", chunk, nullptr);
                       }) });

    // Taken after the save and before the first load, as the reference for all the cases.
    const auto listBefore = list.writeToValueTree();
    const auto valuesBefore = SnapshotRig::parameterValues (*plugin);

    for (const auto& [what, content] : files)
    {
        rig.dialogs.alerts.clear();
        list.loadSnapshotFile (rig.writeFile ("damaged.snp2", content));

        // One alert per file, no entry added to the list, and no parameter moved even when the
        // stream itself was readable.
        EXPECT_EQ (rig.dialogs.alerts.size(), 1) << what;
        EXPECT_TRUE (list.writeToValueTree().isEquivalentTo (listBefore)) << what;
        EXPECT_EQ (SnapshotRig::parameterValues (*plugin), valuesBefore) << what;
    }
}

TEST (ChainFiles, APluginThatIsNotInstalledIsLeftOutAndTheProjectMarked)
{
    ChainFileRig rig;
    auto source = rig.makeFullChain ("Synth");
    juce::ValueTree tree ("Buffer");
    source->writeToValueTree (tree);

    // The child refers to the tree's own data, so these edits reach the tree that is loaded below.
    // The type id given here matches no known plug-in.
    auto missing = tree.getChildWithName ("ChainPlugins").getChild (0);
    missing.setProperty ("pluginTypeId", "VST3-Not Installed-0-0", nullptr);
    missing.setProperty ("pluginTypeName", "Not Installed", nullptr);

    rig.settings.get().setValue ("silentProjectLoad", true);
    auto target = rig.makeChain ("Target");
    target->loadFromValueTree (tree, false, nullptr);

    // The gain of 0.7 shows that the plug-in left is the second one: the entry that cannot be
    // loaded is skipped without stopping those after it.
    ASSERT_EQ (target->getNumPlugins(), 1);
    EXPECT_NEAR (SnapshotRig::parameter (*target->getPlugin (0), 0)->getValue(), 0.7f, 1e-6f);
    EXPECT_TRUE (rig.data->getProject()->isPluginMissing());
}
