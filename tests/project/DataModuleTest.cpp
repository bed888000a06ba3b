#include "cues/CueListManager.h"
#include "engine/AudioCore.h"
#include "processors/ChainManager.h"
#include "processors/MidiProperties.h"
#include "processors/PluginContainer.h"
#include "processors/PluginManager.h"
#include "processors/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
// Two free gain plug-ins and a chain holding a third.
struct LookupRig
{
    LookupRig()
    {
        for (auto* free : { &firstFree, &secondFree })
            data->addPlugin (*free, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);

        chain = data->getAudioCore()->getChainManager()->createChain ("Chain");
        data->addPlugin (inChain, testplugins::describe (testplugins::Kind::gain), 0, false, chain.get());
        chain->insertPlugin (inChain, -1);
    }

    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<PluginContainer> firstFree, secondFree, inChain;
    std::shared_ptr<ProcessorChain> chain;
};
} // namespace

TEST (DataModule, OwnsTheCueListManagerAndReachesTheEngineParts)
{
    DataModule::Ptr data { new DataModule (false) };
    ASSERT_NE (data->getCueListManager(), nullptr);
    EXPECT_EQ (data->getAudioCueEngine(), data->getAudioCore()->getAudioCueEngine());
    EXPECT_EQ (data->getMidiHandler(), data->getAudioCore()->getMidiHandler());
}

TEST (DataModule, LooksUpPluginsAndChainsByIdAndWalksToTheNextOne)
{
    LookupRig rig;
    ASSERT_NE (rig.inChain, nullptr);
    auto& data = *rig.data;

    EXPECT_EQ (data.getProcessorById (rig.firstFree->getProcessorId()), rig.firstFree.get());
    EXPECT_EQ (data.getProcessorById (rig.inChain->getProcessorId()), rig.inChain.get());
    EXPECT_EQ (data.getProcessorById (rig.chain->getProcessorId()), rig.chain.get());
    EXPECT_EQ (data.getProcessorById (424242), nullptr);

    // The plug-in manager lists them in the order they were made.
    EXPECT_EQ (data.getNextProcessor (rig.firstFree.get()), rig.secondFree.get());
    EXPECT_EQ (data.getNextProcessor (rig.secondFree.get()), rig.inChain.get());
    EXPECT_EQ (data.getNextProcessor (rig.inChain.get()), nullptr);

    // A lone chain has no next one (the chain manager wraps round to itself).
    EXPECT_EQ (data.getNextProcessor (rig.chain.get()), nullptr);
    EXPECT_EQ (data.getNextProcessor (nullptr), nullptr);
}

TEST (DataModule, MidiPanicReachesPluginsInsideChainsToo)
{
    LookupRig rig;
    rig.data->midiPanic();

    for (auto* plugin : { rig.firstFree.get(), rig.secondFree.get(), rig.inChain.get() })
        EXPECT_TRUE (plugin->getMidiProperties().isPanicRequested());

    EXPECT_FALSE (rig.chain->getMidiProperties().isPanicRequested());
}

TEST (DataModule, PeakLoadKeepsTheHighestUntilItIsRead)
{
    DataModule::Ptr data { new DataModule (false) };
    data->updatePeakLoad (0.25);
    data->updatePeakLoad (0.75);
    data->updatePeakLoad (0.5);
    EXPECT_DOUBLE_EQ (data->getAndResetPeakLoad(), 0.75);
    EXPECT_DOUBLE_EQ (data->getAndResetPeakLoad(), 0.0);
}
