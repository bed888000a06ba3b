#include "AudioRoutingRig.h"
#include "ui/panels/AudioPatchComponent.h"

// The audio patch editor over the VST3 gain and sidechain plug-ins and real
// chains, with the engine on a JACK server: the rows, their texts and
// layout, and the routing menu's choices applied to the live routing and to a
// stored patch.
namespace
{
    struct PatchRig : AudioRoutingRig
    {
        PatchRig()
        {
            editor.setSize (233, 110);

            // On screen in a focused window, as in the panel: a menu whose
            // program has no focused window closes itself, and where the X
            // focus lands then depends on where the pointer happens to be.
            if (ready())
                shown = std::make_unique<ui::TestWindow> (editor);
        }

        juce::StringArray texts (PluginPatchComponent& list)
        {
            juce::StringArray result;

            for (int i = 0; i < list.getNumRows(); ++i)
                result.add (list.getRow (i)->getText());

            return result;
        }

        // Opens the menu of a row of the input list and answers it.
        void choose (int row, int itemId, juce::ModifierKeys held = {}, bool input = true)
        {
            auto& list = input ? editor.getInputList() : editor.getOutputList();
            answerMenu (itemId, held);
            list.mouseDown (clickOn (*list.getRow (row)));
            juce::ModifierKeys::currentModifiers = {};
        }

        AudioPatchComponent editor { *data };
        std::unique_ptr<ui::TestWindow> shown;
    };
} // namespace

TEST (AudioPatchComponent, LiveRowsNameTheirSourcesInBusBlocks)
{
    AUDIO_ROUTING_RIG (PatchRig, rig);
    auto* gain = rig.addFreePlugin (testplugins::Kind::gain, "Gain");
    auto* side = rig.addFreePlugin (testplugins::Kind::sidechain, "Side");
    ASSERT_TRUE (gain != nullptr && side != nullptr);
    auto& router = rig.router();

    for (int c : { 0, 1 })
        ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, rig.nodeOf (gain), c, c, true));

    ui::pumpMessages (20);
    rig.editor.setProcessor (gain, nullptr);
    auto& inputs = rig.editor.getInputList();
    juce::StringArray expected;
    expected.add ("01 - " + router.getHardwareInputChannelName (0));
    expected.add ("02 - " + router.getHardwareInputChannelName (1));
    EXPECT_EQ (rig.texts (inputs), expected);
    EXPECT_TRUE (router.getHardwareInputChannelName (0).isNotEmpty());
    EXPECT_EQ (inputs.getRequiredHeight(), 24);
    EXPECT_EQ (inputs.getHeight(), 24);
    EXPECT_EQ (inputs.getNumBusNameLabels(), 0);
    EXPECT_EQ (rig.editor.getHeight(), 103);
    EXPECT_EQ (inputs.getRow (1)->getName(), juce::String ("input1"));
    EXPECT_EQ (rig.editor.getOutputList().getRow (1)->getName(), juce::String ("input1"));
    EXPECT_EQ (rig.editor.getOutputList().getRow (1)->getComponentID(), juce::String ("1"));

    // The sidechain plug-in: two blocks of two rows, the second bus named
    // in the gap above its block.
    rig.editor.setProcessor (side, nullptr);
    EXPECT_EQ (inputs.getNumRows(), 4);
    EXPECT_EQ (inputs.getRequiredHeight(), 62);
    EXPECT_EQ (rig.editor.getHeight(), 141);
    ASSERT_EQ (inputs.getNumBusNameLabels(), 1);
    auto* busName = inputs.getBusNameLabel (0);
    EXPECT_EQ (busName->getText(), juce::String ("Sidechain"));
    EXPECT_EQ (busName->getBottom(), inputs.getRow (2)->getY());
    EXPECT_EQ (inputs.getRow (2)->getY(), 2 * 12 + 14);
    EXPECT_EQ (rig.texts (inputs)[3], juce::String ("04 - Not Connected"));

    // A chain of ten channels: the numbers keep two digits.
    auto chain = rig.makeChain ("Wide", 10);
    rig.editor.setProcessor (chain.get(), nullptr);
    ASSERT_EQ (inputs.getNumRows(), chain->getTotalNumInputChannels());
    ASSERT_GE (inputs.getNumRows(), 10);
    EXPECT_TRUE (inputs.getRow (8)->getText().startsWith ("09 - "));
    EXPECT_TRUE (inputs.getRow (9)->getText().startsWith ("10 - "));

    // Nothing shown: every part hidden, the height kept.
    rig.editor.setProcessor (nullptr, nullptr);
    EXPECT_EQ (inputs.getNumRows(), 0);
    for (auto* child : rig.editor.getChildren())
        EXPECT_FALSE (child->isVisible());

    // A processor deleted while shown: its rows stay, with their numbers only.
    rig.editor.setProcessor (side, nullptr);
    rig.data->removePlugin (side, false);
    ui::pumpMessages (50);
    EXPECT_EQ (rig.texts (inputs), juce::StringArray ({ "01", "02", "03", "04" }));
}

TEST (AudioPatchComponent, LiveChoicesReplaceOrAddSourcesAndClicksBesideRowsOpenNothing)
{
    AUDIO_ROUTING_RIG (PatchRig, rig);
    auto* gain = rig.addFreePlugin (testplugins::Kind::gain, "Gain");
    ASSERT_NE (gain, nullptr);
    auto& router = rig.router();
    const auto node = rig.nodeOf (gain);
    rig.editor.setProcessor (gain, nullptr);
    ui::TestWindow shown (rig.editor);

    // A real click on the first row opens its menu; hardware input 2 replaces
    // whatever fed the channel, and the row says so once the router tells it.
    auto* first = rig.editor.getInputList().getRow (0);
    answerMenu (rig.hardwareItem (true, 1));
    const auto spot = ui::screenCentreOf (*first);
    ui::clickAt (spot.x, spot.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return router.isConnected (AudioEngine::hardwareInputNodeId, 1, node, 0); }));
    EXPECT_EQ (router.getNumSources (node, 0), 1);
    EXPECT_TRUE (ui::pumpUntil ([&] { return first->getText() == "01 - " + router.getHardwareInputChannelName (1); }))
        << first->getText();

    // A plain choice of input 1 replaces it; with Shift input 2 joins it.
    rig.choose (0, rig.hardwareItem (true, 0));
    EXPECT_EQ (router.getConnectionsTo (node, 0).size(), 1);
    EXPECT_TRUE (router.isConnected (AudioEngine::hardwareInputNodeId, 0, node, 0));
    rig.choose (0, rig.hardwareItem (true, 1), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (router.getNumSources (node, 0), 2);
    EXPECT_TRUE (ui::pumpUntil ([&] { return first->getText() == "01 - Summed from 2 sources"; })) << first->getText();

    // The output side: "Not Connected" clears the channel.
    rig.choose (0, rig.hardwareItem (false, 0), {}, false);
    EXPECT_TRUE (router.isConnected (node, 0, AudioEngine::hardwareOutputNodeId, 0));
    rig.choose (0, -1, {}, false);
    EXPECT_EQ (router.getNumDestinations (node, 0), 0);

    // A click in the gap between the lists' rows lands on the list itself:
    // no menu opens (a menu left open would fail the wait below).
    auto& inputs = rig.editor.getInputList();
    inputs.mouseDown (clickOn (inputs));
    ui::pumpMessages (100);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (AudioPatchComponent, StoredPatchChoicesEditOnlyThePatchAndShowAtOnce)
{
    AUDIO_ROUTING_RIG (PatchRig, rig);
    auto* gain = rig.addFreePlugin (testplugins::Kind::gain, "Gain");
    auto* side = rig.addFreePlugin (testplugins::Kind::sidechain, "Side");
    ASSERT_TRUE (gain != nullptr && side != nullptr);
    const auto node = rig.nodeOf (gain);
    const auto hardware = AudioEngine::hardwareInputNodeId;
    const auto liveBefore = rig.router().getConnections();

    // Channel 1 fed by hardware input 1 and the sidechain plug-in's output 1.
    PatchContainer patch;
    patch.addConnection (hardware, 0, node, 0);
    patch.addConnection (rig.nodeOf (side), 0, node, 0);
    rig.editor.setProcessor (gain, &patch);
    auto* first = rig.editor.getInputList().getRow (0);
    EXPECT_EQ (first->getText(), juce::String ("01 - Summed from 2 sources"));

    // A plain choice of hardware input 2: the first stored source goes, the
    // second stays, the third joins, and the row says so at once.
    rig.choose (0, rig.hardwareItem (true, 1));
    EXPECT_FALSE (patch.isConnected (hardware, 0, node, 0));
    EXPECT_TRUE (patch.isConnected (rig.nodeOf (side), 0, node, 0));
    EXPECT_TRUE (patch.isConnected (hardware, 1, node, 0));
    EXPECT_EQ (patch.getNumSourcesOf (node, 0), 2);
    EXPECT_EQ (first->getText(), juce::String ("01 - Summed from 2 sources"));

    // Ctrl on a source already stored changes nothing.
    rig.choose (0, rig.hardwareItem (true, 1), juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (patch.getNumSourcesOf (node, 0), 2);

    // "Not Connected" takes one stored source away; the row follows at once.
    rig.choose (0, -1);
    EXPECT_EQ (patch.getNumSourcesOf (node, 0), 1);
    EXPECT_EQ (first->getText(), "01 - " + rig.router().getHardwareInputChannelName (1));

    // The output side: a plain choice replaces what the channel feeds.
    rig.choose (1, rig.hardwareItem (false, 0), {}, false);
    rig.choose (1, rig.hardwareItem (false, 1), {}, false);
    EXPECT_EQ (patch.getNumDestinationsOf (node, 1), 1);
    EXPECT_TRUE (patch.isConnected (node, 1, AudioEngine::hardwareOutputNodeId, 1));
    EXPECT_EQ (rig.editor.getOutputList().getRow (1)->getText(),
               "02 - " + rig.router().getHardwareOutputChannelName (1));

    // Dismissing the menu changes nothing; the live routing never changed.
    rig.choose (0, 0);
    EXPECT_EQ (patch.getNumSourcesOf (node, 0), 1);
    EXPECT_EQ (rig.router().getConnections(), liveBefore);
}
