#include "processors/ChainSnapshotsList.h"
#include "project/KsProject.h"
#include "SnapshotRig.h"
#include "TestSnapshots.h"

// The chain tree and the ".chain" file on real chains of the VST3 gain
// plug-in, and damaged chain and snapshot files against a chain and a plug-in
// that are already loaded.

namespace
{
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
    explicit ChainLook (ProcessorChain& chain)
        : name (chain.getName()), ids (pluginIds (chain)), snapshots (chain.getChainSnapshotsList().writeToValueTree()),
          settings (chain.captureSettings())
    {
        for (int i = 0; i < chain.getNumPlugins(); ++i)
            values.add (SnapshotRig::parameterValues (*chain.getPlugin (i)));
    }

    void expectSameAs (const ChainLook& other, const juce::String& what) const
    {
        EXPECT_EQ (name, other.name) << what;
        EXPECT_EQ (ids, other.ids) << what;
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

juce::MemoryBlock textOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

struct ChainFileRig : SnapshotRig
{
    ChainFileRig() { EXPECT_TRUE (folder.createDirectory()); }
    ~ChainFileRig() { folder.deleteRecursively(); }

    // A chain of two gain plug-ins with a chain snapshot, a colour and a
    // manual delay.
    std::shared_ptr<ProcessorChain> makeFullChain (const juce::String& name)
    {
        auto chain = makeChain (name);
        addGain (chain.get(), 0.2f);
        addGain (chain.get(), 0.7f);
        chain->setColour (0xff336699);
        chain->setManualDelayMs (5.0f);
        chain->setDelayMode (ProcessorChain::delayManual);
        chain->getChainSnapshotsList().createSnapshot ("Intro");
        return chain;
    }

    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& content)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        return file;
    }

    ScriptedSnapshotDialogs dialogs;
    juce::File folder { juce::File::createTempFile ("chains") };
};
} // namespace

TEST (ChainFiles, AChainFileLoadsIntoAnotherChainWithNewPluginsAndItsSnapshots)
{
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
    EXPECT_FALSE (text.replace ("\r\n", {}).containsChar ('\n'));

    juce::ChildProcess xmllint;
    ASSERT_TRUE (xmllint.start (juce::StringArray { "xmllint", "--noout", file.getFullPathName() }));
    const auto complaints = xmllint.readAllProcessOutput();
    EXPECT_EQ (xmllint.getExitCode(), 0u) << complaints;

    const auto root = juce::ValueTree::fromXml (text);
    ASSERT_EQ (root.getNumChildren(), 3);
    EXPECT_TRUE (root.getChild (0).hasType ("ChainSettings"));
    EXPECT_TRUE (root.getChild (1).hasType ("ChainPlugins"));
    EXPECT_TRUE (root.getChild (2).hasType ("ChainSnapshotList"));
    EXPECT_TRUE (root.hasProperty ("ChainViewOrder"));

    auto target = rig.makeChain ("Bass");
    target->setViewOrder (7);
    auto old = rig.addGain (target.get(), 0.9f);
    const auto oldId = old->getProcessorId();
    old.reset();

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
    SnapshotRig::parameter (*target->getPlugin (0), 0)->setValue (1.0f);
    snapshots.recallSnapshot (0);
    EXPECT_NEAR (SnapshotRig::parameter (*target->getPlugin (0), 0)->getValue(), 0.2f, 1e-6f);
}

TEST (ChainFiles, TheChainTreeRoundTripsWithItsIdsForAProject)
{
    ChainFileRig rig;
    auto source = rig.makeFullChain ("Drums");
    source->setViewOrder (4);
    juce::ValueTree tree ("Chain");
    source->writeToValueTree (tree);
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
    ChainFileRig rig;
    auto chain = rig.makeFullChain ("Live");
    const ChainLook before (*chain);

    const auto good = rig.folder.getChildFile ("good.chain");
    ASSERT_TRUE (chain->saveToFile (good));
    const auto goodText = good.loadFileAsString();

    juce::MemoryBlock noise (3000);
    juce::Random (99).fillBitsRandomly (noise.getData(), noise.getSize());

    const std::vector<std::pair<juce::String, juce::MemoryBlock>> files {
        { "empty", {} },
        { "cut short", textOf (goodText.substring (0, goodText.length() / 2)) },
        { "not XML", textOf ("a chain, honestly") },
        { "document type", textOf ("<?xml version=\"1.0\"?>\n<!DOCTYPE KestrumChain [<!ENTITY x \"y\">]>\n<KestrumChain/>") },
        { "deep nesting", textOf (juce::String::repeatedString ("<a>", 100000)) },
        { "something else", textOf ("<?xml version=\"1.0\"?>\n<Recipe><Flour/></Recipe>") },
        { "random bytes", noise },
    };

    for (const auto& [what, content] : files)
    {
        rig.dialogs.alerts.clear();
        rig.dialogs.fileAnswer = rig.writeFile ("damaged.chain", content);
        chain->loadFromFile();

        EXPECT_EQ (rig.dialogs.alerts.size(), 1) << what;
        EXPECT_TRUE (rig.dialogs.alerts[0].startsWith ("Load Chain From File: damaged.chain could not be loaded")) << what;
        before.expectSameAs (ChainLook (*chain), what);
    }

    // A chain file whose root has another name but the chain's children loads.
    const auto renamed = rig.writeFile ("renamed.chain", textOf (goodText.replace ("KestrumChain", "SomeOtherChain")));
    rig.dialogs.alerts.clear();
    EXPECT_TRUE (chain->loadFromFile (renamed));
    EXPECT_TRUE (rig.dialogs.alerts.isEmpty());
    EXPECT_EQ (chain->getNumPlugins(), 2);
}

TEST (ChainFiles, DamagedSnapshotFilesAreToldAndLeaveThePluginAsItWas)
{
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

    for (size_t length = 0; length < goodBytes.getSize(); length += 37)
        files.push_back ({ "cut at " + juce::String ((int) length), juce::MemoryBlock (goodBytes.getData(), length) });

    juce::MemoryOutputStream hugeCount;
    hugeCount.write ("PluginSnapshot", 15);
    for (int b : { 4, 0xff, 0xff, 0xff, 0x7f })
        hugeCount.writeByte ((char) b);
    files.push_back ({ "huge property count", hugeCount.getMemoryBlock() });

    juce::MemoryOutputStream otherTree;
    juce::ValueTree ("ChainSnapshot").writeToStream (otherTree);
    files.push_back ({ "a chain snapshot", otherTree.getMemoryBlock() });

    juce::MemoryBlock noise (2048);
    juce::Random (5).fillBitsRandomly (noise.getData(), noise.getSize());
    files.push_back ({ "random bytes", noise });

    const auto listBefore = list.writeToValueTree();
    const auto valuesBefore = SnapshotRig::parameterValues (*plugin);

    for (const auto& [what, content] : files)
    {
        rig.dialogs.alerts.clear();
        list.loadSnapshotFile (rig.writeFile ("damaged.snp2", content));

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

    auto missing = tree.getChildWithName ("ChainPlugins").getChild (0);
    missing.setProperty ("pluginTypeId", "VST3-Not Installed-0-0", nullptr);
    missing.setProperty ("pluginTypeName", "Not Installed", nullptr);

    rig.settings.get().setValue ("silentProjectLoad", true);
    auto target = rig.makeChain ("Target");
    target->loadFromValueTree (tree, false, nullptr);

    ASSERT_EQ (target->getNumPlugins(), 1);
    EXPECT_NEAR (SnapshotRig::parameter (*target->getPlugin (0), 0)->getValue(), 0.7f, 1e-6f);
    EXPECT_TRUE (rig.data->getProject()->isPluginMissing());
}
