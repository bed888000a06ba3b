#include "../support/UiTestHarness.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestPlugins.h"
#include "ui/toolkit/LoadedProcessorsTree.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct ProcessorTestTree : public LoadedProcessorsTree
{
    explicit ProcessorTestTree (DataModule& data) : LoadedProcessorsTree ("Processors", data) {}

    std::unique_ptr<ProcessorTreeViewItem> createItem (std::shared_ptr<KsProcessorBase>) override
    {
        return std::make_unique<ProcessorTreeViewItem>();
    }
};

// The tree's rows by processor name, a chain's plug-ins in brackets:
// "A(a1 a2) B() p". A row whose processor has gone shows as "-".
juce::String describeTree (const juce::TreeViewItem& parent)
{
    juce::StringArray parts;

    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        auto* row = dynamic_cast<LoadedProcessorsTree::ProcessorTreeViewItem*> (parent.getSubItem (i));
        auto* processor = row != nullptr ? row->getProcessor() : nullptr;
        auto text = processor != nullptr ? processor->getName() : juce::String ("-");

        if (dynamic_cast<ProcessorChain*> (processor) != nullptr)
            text << "(" << describeTree (*row) << ")";

        parts.add (text);
    }

    return parts.joinIntoString (" ");
}

// A project of real chains and the VST3 gain plug-in, with the tree built
// before any of it, so that it hears every processor arrive.
struct TreeRig
{
    TreeRig()
    {
        chains().askYesNo = [] (const juce::String&, const juce::String&) { return true; };
        // Chains loaded from a tree find their plug-ins among the known ones.
        data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
        tree = std::make_unique<ProcessorTestTree> (*data);
    }

    ~TreeRig()
    {
        tree.reset();
        chains().removeAllChains();
    }

    ChainManager& chains() { return *data->getAudioCore()->getChainManager(); }

    std::shared_ptr<ProcessorChain> addChain (const juce::String& name)
    {
        auto chain = chains().createChain (name);
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        chain->changeBusesLayout (stereo);
        return chain;
    }

    // Into the chain at the index (-1: the end), or into the graph without a chain.
    std::shared_ptr<PluginContainer> addPlugin (const juce::String& name, ProcessorChain* chain, int index = -1)
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, chain == nullptr, chain);

        if (plugin == nullptr)
            return nullptr;

        plugin->setName (name, false);

        if (chain != nullptr)
            chain->insertPlugin (plugin, index);

        return plugin;
    }

    juce::String shown() const { return describeTree (tree->getRootProcessorItem()); }

    DataModule::Ptr data { new DataModule (false) };
    std::unique_ptr<ProcessorTestTree> tree;
};
} // namespace

TEST (ProcessorTree, ShowsChainsWithTheirPluginsAndFollowsWhatComesAndGoes)
{
    TreeRig rig;
    auto a = rig.addChain ("A");
    auto b = rig.addChain ("B");
    auto a1 = rig.addPlugin ("a1", a.get());
    auto a2 = rig.addPlugin ("a2", a.get());
    auto outside = rig.addPlugin ("p", nullptr);
    auto b1 = rig.addPlugin ("b1", b.get());
    ASSERT_NE (b1, nullptr);
    EXPECT_EQ (rig.shown(), "A(a1 a2) B(b1) p");

    const auto& root = rig.tree->getRootProcessorItem();
    EXPECT_FALSE (rig.tree->isRootItemVisible());
    EXPECT_TRUE (root.getSubItem (0)->isOpen());
    EXPECT_TRUE (root.getSubItem (0)->mightContainSubItems());
    EXPECT_FALSE (root.getSubItem (0)->getSubItem (0)->mightContainSubItems());

    // Announcing a processor again gives it no second row.
    rig.tree->processorAdded (a1);
    EXPECT_EQ (rig.shown(), "A(a1 a2) B(b1) p");

    rig.data->removePluginContainer (a1, false);
    EXPECT_EQ (rig.shown(), "A(a2) B(b1) p");
    a1->setName ("still held here", true); // its deleted row no longer listens

    // A chain takes the rows of its plug-ins with it.
    rig.chains().removeChain (b.get());
    b.reset();
    EXPECT_EQ (rig.shown(), "A(a2) p");

    rig.data->removePluginContainer (outside, false);
    EXPECT_EQ (rig.shown(), "A(a2)");
}

TEST (ProcessorTree, APluginWhoseChainHasNoRowGetsNone)
{
    DataModule::Ptr data { new DataModule (false) };
    auto early = data->getAudioCore()->getChainManager()->createChain ("Early");

    {
        ProcessorTestTree tree (*data);
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, early.get());
        ASSERT_NE (plugin, nullptr);
        early->insertPlugin (plugin, -1);
        EXPECT_EQ (describeTree (tree.getRootProcessorItem()), "");

        // An owner announces what existed before the tree: then it shows.
        tree.processorAdded (early);
        tree.processorAdded (plugin);
        EXPECT_EQ (describeTree (tree.getRootProcessorItem()), "Early(Kestrum Test Gain)");
    }

    // The rows are gone with the tree: the chain's listeners no longer
    // reach them (AddressSanitizer would see a stale one here).
    early->getPlugin (0)->setName ("renamed", true);
    early->setName ("Early 2", true);
    early->sendPluginListChanged (ksProcessorListener::pluginOrderChanged);
    data->getAudioCore()->getChainManager()->removeAllChains();
}

// Each case starts from "A(a1 a2 a3 a4) B(b1 b2) p" and changes the project
// the way the program does; the rows follow what the processors report.
TEST (ProcessorTree, RowsFollowEveryKindOfPluginListChange)
{
    struct Project
    {
        TreeRig& rig;
        std::shared_ptr<ProcessorChain> a, b;
        std::shared_ptr<PluginContainer> a2, a4;
    };

    const struct
    {
        const char* what;
        std::function<void (Project&)> change;
        const char* expected;
    } cases[] = {
        { "a plug-in moved from index 3 to 0", [] (Project& p) { p.a->movePlugin (0, p.a4.get(), false); },
          "A(a4 a1 a2 a3) B(b1 b2) p" },
        { "a plug-in moved to the end", [] (Project& p) { p.a->movePlugin (-1, p.a2.get(), false); },
          "A(a1 a3 a4 a2) B(b1 b2) p" },
        { "a plug-in inserted at the front", [] (Project& p) { p.rig.addPlugin ("n", p.a.get(), 0); },
          "A(n a1 a2 a3 a4) B(b1 b2) p" },
        { "a plug-in transferred into B at index 1",
          [] (Project& p) { p.a->transferPlugin (p.a2.get(), *p.b, false, 1); }, "A(a1 a3 a4) B(b1 a2 b2) p" },
        { "a copy transferred into B at index 0",
          [] (Project& p) {
              p.a->transferPlugin (p.a4.get(), *p.b, true, 0);
              p.b->getPlugin (0)->setName ("copy", false);
          },
          "A(a1 a2 a3 a4) B(copy b1 b2) p" },
        { "the chains view moved B's column before A's",
          [] (Project& p) {
              p.b->setViewOrder (0);
              p.a->setViewOrder (1);
              p.b->sendPluginListChanged (ksProcessorListener::chainOrderChanged);
          },
          "B(b1 b2) A(a1 a2 a3 a4) p" },
        { "a chain loaded from A's tree, taking A's stored column",
          [] (Project& p) {
              juce::ValueTree stored ("Chain");
              p.a->writeToValueTree (stored);
              // Kept ids keep the plug-ins' names and A's column: the rows
              // can be told apart, and the new chain sorts in beside A.
              auto c = p.rig.chains().createChain ("C", {}, true, stored, true, nullptr);
              c->setName ("C", false);
          },
          "A(a1 a2 a3 a4) C(a1 a2 a3 a4) B(b1 b2) p" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TreeRig rig;
        Project project { rig, rig.addChain ("A"), rig.addChain ("B"), {}, {} };
        rig.addPlugin ("a1", project.a.get());
        project.a2 = rig.addPlugin ("a2", project.a.get());
        rig.addPlugin ("a3", project.a.get());
        project.a4 = rig.addPlugin ("a4", project.a.get());
        rig.addPlugin ("b1", project.b.get());
        rig.addPlugin ("b2", project.b.get());
        rig.addPlugin ("p", nullptr);
        ASSERT_EQ (rig.shown(), "A(a1 a2 a3 a4) B(b1 b2) p");

        c.change (project);
        EXPECT_EQ (rig.shown(), juce::String (c.expected));
    }
}

TEST (ProcessorTree, RowsPaintTheProcessorsNameAndNothingOnceItHasGone)
{
    TreeRig rig;

    // A chain held only here, so that it can go without being announced.
    auto chain = std::make_shared<ProcessorChain> (*rig.data);
    chain->setName ("Drums", false);
    rig.tree->processorAdded (chain);
    auto* raw = chain.get();
    auto& row = *rig.tree->getRootProcessorItem().getSubItem (0);

    auto inkOfRow = [&] {
        const auto image = ui::paintInto (120, 20, [&] (juce::Graphics& g) {
            g.setColour (juce::Colours::white);
            row.paintItem (g, 120, 20);
        });

        auto count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            count += ui::countInRow (image, y, 0, image.getWidth(), juce::Colours::white, 120);

        return count;
    };

    EXPECT_GT (inkOfRow(), 0);

    chain.reset();
    EXPECT_EQ (inkOfRow(), 0);
    EXPECT_EQ (rig.shown(), "-");

    // Its late announcement finds no row for it; the empty row stays.
    rig.tree->processorRemoved (raw);
    EXPECT_EQ (rig.shown(), "-");
}
