#include "ChainStripRig.h"
#include "ui/routing/chains/ChainUiCompBase.h"

namespace
{
// Records what the base asks of a component, in order.
struct RecordingPart : ChainUiCompBase
{
    void processorDetached (std::shared_ptr<ProcessorChain> old) override
    {
        calls.add ("detached " + (old != nullptr ? old->getName() : juce::String ("null")));
    }

    void updateContent() override { calls.add ("content"); }
    void updateState() override { calls.add ("state"); }

    juce::String take()
    {
        const auto text = calls.joinIntoString (", ");
        calls.clear();
        return text;
    }

    juce::StringArray calls;
};
} // namespace

TEST (ChainUiCompBase, FollowsTheHeldChainAndLetsItGo)
{
    DataModule::Ptr data { new DataModule (false) };
    auto& chains = *data->getAudioCore()->getChainManager();
    auto vox = chains.createChain ("Vox");
    auto choir = chains.createChain ("Choir");

    RecordingPart part;
    part.setProcessor (vox);
    EXPECT_EQ (part.take(), "content, state");

    // The same chain again refreshes but is not listened to twice.
    part.setProcessor (chains.getSharedChain (vox.get()));
    EXPECT_EQ (part.take(), "content, state");
    vox->sendProcessorChanged();
    vox->sendIOChanged();
    EXPECT_EQ (part.take(), "state, content");

    part.setProcessor (choir);
    EXPECT_EQ (part.take(), "detached Vox, content, state");
    vox->sendProcessorChanged();
    EXPECT_EQ (part.take(), "");

    // None: the old chain is told goodbye and heard no more.
    part.setProcessor (nullptr);
    EXPECT_EQ (part.take(), "detached Choir, content, state");
    EXPECT_EQ (part.getChain(), nullptr);
    choir->sendProcessorChanged();
    EXPECT_EQ (part.take(), "");

    // A part that goes while showing a chain stops listening to it.
    {
        RecordingPart shortLived;
        shortLived.setProcessor (vox);
    }

    vox->sendProcessorChanged();
}
