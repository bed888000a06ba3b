// What a rebuild of the controller map tree costs on the message thread: it
// runs on every change message of the controller manager (an assignment, a
// map switched by a cue, a learn), so a large rig must not stall the user
// interface with it. The rig: 64 VST3 gain plug-ins in 8 chains, and beside
// them 64 processors of 100 parameters each (the gain test plug-in has only
// two, so a stand-in controllable lists them as the program actions do),
// every group open and the tree scrolled half-way. Beside it, the reference
// in the same run: a plain TreeView with as many plain rows, rebuilt and its
// openness restored the same way.
//
//   ControllerMapTreeBench [--quick]        (KESTRUM_BENCH_QUICK=1 works too)
//
// A full run exits with 1 when the target is missed.
#include "control/ControlFixtures.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "support/TestPlugins.h"
#include "ui/controllers/map/ControllerMapTree.h"
#include "ui/controllers/map/ControllerMapTreeItem.h"

#include "BenchEnvironment.h"
#include "BenchTargets.h"
#include "BenchTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
constexpr int numPlugins = 64;
constexpr int numChains = 8;
constexpr int parametersPerProcessor = 100;

// 64 processor rows of 100 parameters, in the place of the program actions.
class ManyParameters : public TestControllable
{
public:
    using TestControllable::TestControllable;

    void buildParameterTree (juce::ValueTree& parent) override
    {
        for (int p = 0; p < numPlugins; ++p)
        {
            auto processor = createMapNode (this, -1, "Synth " + juce::String (p + 1));
            processor.setProperty ("ctrl_isProcessor", true, nullptr);

            for (int i = 0; i < parametersPerProcessor; ++i)
                processor.appendChild (createMapNode (this, p * parametersPerProcessor + i, "Param " + juce::String (i + 1)), nullptr);

            parent.appendChild (processor, nullptr);
        }
    }
};

struct PlainItem : juce::TreeViewItem
{
    explicit PlainItem (juce::String n) : name (std::move (n)) {}
    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    juce::String getUniqueName() const override { return name; }
    int getItemHeight() const override { return 24; }
    void paintItem (juce::Graphics& g, int w, int h) override { g.drawText (name, 0, 0, w, h, juce::Justification::centredLeft); }
    juce::String name;
};

std::unique_ptr<PlainItem> plainCopy (const juce::ValueTree& node)
{
    auto item = std::make_unique<PlainItem> (node.getProperty ("ctrl_ControllableId").toString() + "-"
                                             + node.getProperty ("ctrl_ParameterId").toString()
                                             + node.getProperty ("ctrl_ParameterName").toString());

    for (const auto& child : node)
        item->addSubItem (plainCopy (child).release());

    return item;
}

void openAll (juce::TreeViewItem* item)
{
    for (int i = 0; i < item->getNumSubItems(); ++i)
    {
        auto* child = item->getSubItem (i);

        if (child->getNumSubItems() > 0)
        {
            child->setOpen (true);
            openAll (child);
        }
    }
}

int countRows (juce::TreeViewItem* item)
{
    int rows = item->getNumSubItems();

    for (int i = 0; i < item->getNumSubItems(); ++i)
        rows += countRows (item->getSubItem (i));

    return rows;
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const auto quick = environment.quick;
    const auto runs = quick ? 3 : 15;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        DataModule::Ptr data { new DataModule (false) };
        auto& manager = *data->getControllerManager();
        const auto gain = testplugins::describe (testplugins::Kind::gain);
        data->getPluginManager()->getKnownPlugins().addType (gain);
        int loaded = 0;

        for (int c = 0; c < numChains; ++c)
        {
            auto chain = data->getAudioCore()->getChainManager()->createChain ("Chain " + juce::String (c + 1));

            for (int p = 0; p < numPlugins / numChains; ++p)
            {
                std::shared_ptr<PluginContainer> plugin;
                data->addPlugin (plugin, gain, 0, false, chain.get());
                loaded += plugin != nullptr ? 1 : 0;

                if (plugin != nullptr)
                    chain->insertPlugin (plugin, -1);
            }
        }

        ManyParameters many (&manager, "ProgramActions");
        manager.setProgramActions (&many);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        TestController controller (data.get());
        auto* knob = controller.addNewControl();
        manager.getActiveMap()->addAssignment (knob, "ProgramActions", 5);

        ControllerMapTree tree (&manager);
        tree.setSize (600, 800);
        tree.setCurrentControl (knob);
        openAll (tree.getRootItem());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the rows are laid out asynchronously
        tree.getViewport()->setViewPosition (0, 24 * 3000);
        const auto rows = countRows (tree.getRootItem());

        const auto refresh = medianMs (
            runs, [] (int) {}, [&] (int) { tree.refresh(); });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // and scrolled back asynchronously
        const auto scrollKept = tree.getViewport()->getViewPositionY();

        // The reference: the same rows as plain items, rebuilt the same way.
        juce::TreeView plain;
        plain.setSize (600, 800);
        plain.setRootItemVisible (false);
        PlainItem plainRoot ("root");
        plain.setRootItem (&plainRoot);
        const auto parameters = manager.createParameterTree();

        for (const auto& child : parameters)
            plainRoot.addSubItem (plainCopy (child).release());

        openAll (&plainRoot);
        plain.getViewport()->setViewPosition (0, 24 * 3000);

        const auto bare = medianMs (
            runs, [] (int) {}, [&] (int) {
            const auto state = plain.getOpennessState (true);
            plainRoot.clearSubItems();

            for (const auto& child : manager.createParameterTree())
                plainRoot.addSubItem (plainCopy (child).release());

            plain.restoreOpennessState (*state, false); });

        BenchTargets targets (quick);
        std::printf ("\n==== Controller map tree, %d VST3 gain plug-ins + %d processors x %d parameters: %d rows (%s run, %d cores) ====\n",
                     loaded, numPlugins, parametersPerProcessor, rows, quick ? "quick" : "full", juce::SystemStats::getNumCpus());
        targets.atMost (refresh, 100.0, "refresh with every group open, ms (reference: as many plain rows rebuilt %.2f ms, ratio %.1f)",
                        bare, refresh / juce::jmax (1.0e-6, bare));
        targets.check (loaded == numPlugins, "every gain plug-in loaded (%d)", loaded);
        targets.check (rows > numPlugins * parametersPerProcessor, "every parameter has its row (%d)", rows);
        targets.check (scrollKept == 24 * 3000, "the scroll position survives the rebuilds (%d)", scrollKept);

        plain.setRootItem (nullptr);
        manager.setProgramActions (nullptr);
        data->getAudioCore()->getChainManager()->removeAllChains();
        result = targets.finish();
    }

    return result;
}
