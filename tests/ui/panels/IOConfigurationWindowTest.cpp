#include "../../processors/TestPluginInstance.h"
#include "../../support/TestProcessors.h"
#include "AudioRoutingRig.h"
#include "ui/panels/IOConfigurationWindow.h"

// The bus configuration window: on the suite's own plug-in instance, whose
// buses can be added and removed and which can refuse a layout, and on the
// VST3 gain plug-in playing on a JACK server, silent while the window is open.
namespace
{
    using Row = IOConfigurationWindow::BusConfigComp;

    struct InstanceRig
    {
        InstanceRig()
        {
            auto instance = std::make_unique<TestPluginInstance> (2, 2);
            plugin = instance.get();
            plugin->variableBuses = true;
            container = std::make_shared<PluginContainer> (std::move (instance), *data);
            container->prepareToPlay (48000.0, 256);
        }

        TemporarySettings settings;
        DataModule::Ptr data { new DataModule (false) };
        TestPluginInstance* plugin = nullptr;
        std::shared_ptr<PluginContainer> container;
    };

    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text && it.getItem().subMenu == nullptr)
                return &it.getItem();

        return nullptr;
    }

    juce::StringArray names (IOConfigurationWindow& window, bool input)
    {
        juce::StringArray result;

        for (int i = 0; i < window.getNumRows (input); ++i)
            result.add (juce::String (window.getRow (input, i)->getBusIndex()) + ":"
                        + window.getRow (input, i)->getNameLabel().getText());

        return result;
    }
} // namespace

TEST (IOConfigurationWindow, AddsAndRemovesBusesKeepingRowsInBusOrder)
{
    InstanceRig rig;
    auto& container = *rig.container;

    {
        IOConfigurationWindow window (container);
        EXPECT_TRUE (container.isSuspended());
        EXPECT_EQ (window.getBounds().getWidth(), 450);
        EXPECT_EQ (window.getHeight(), 270);
        EXPECT_TRUE (window.getAddButton (true).isEnabled());
        EXPECT_FALSE (window.getRemoveButton (true).isEnabled());

        for (int i = 0; i < 5; ++i)
            window.buttonClicked (&window.getAddButton (true));

        EXPECT_EQ (container.getBusCount (true), 6);
        EXPECT_EQ (rig.plugin->getBusCount (true), 6);
        EXPECT_EQ (container.getTotalNumInputChannels(), 12);
        EXPECT_EQ (window.getHeight(), 650);
        EXPECT_EQ (names (window, true), juce::StringArray ({ "0:Input", "1:Aux 1", "2:Aux 2", "3:Aux 3", "4:Aux 4", "5:Aux 5" }));
        EXPECT_TRUE (window.getRemoveButton (true).isEnabled());

        // Removing takes the last bus away; the row deleted is the first one,
        // and the rest are pointed at buses 0 to 4 again.
        auto* second = window.getRow (true, 1);
        window.buttonClicked (&window.getRemoveButton (true));
        EXPECT_EQ (container.getBusCount (true), 5);
        EXPECT_EQ (rig.plugin->getBusCount (true), 5);
        EXPECT_EQ (window.getRow (true, 0), second);
        EXPECT_EQ (names (window, true), juce::StringArray ({ "0:Input", "1:Aux 1", "2:Aux 2", "3:Aux 3", "4:Aux 4" }));
        EXPECT_EQ (window.getHeight(), 90 * 7);

        // The output side is its own.
        window.buttonClicked (&window.getAddButton (false));
        EXPECT_EQ (names (window, false), juce::StringArray ({ "0:Output", "1:Aux 1" }));
    }

    EXPECT_FALSE (container.isSuspended());
}

TEST (IOConfigurationWindow, ARefusedLayoutLeavesContainerAndPluginAlike)
{
    InstanceRig rig;
    auto& container = *rig.container;
    IOConfigurationWindow window (container);
    auto* row = window.getRow (true, 0);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getCombo().getText(), juce::String ("Stereo"));

    // The plug-in takes a layout it supports: both sides change.
    const auto* mono = findItem (*row->getCombo().getRootMenu(), "Mono");
    ASSERT_TRUE (mono != nullptr && mono->action != nullptr);
    mono->action();
    EXPECT_EQ (container.getChannelCountOfBus (true, 0), 1);
    EXPECT_EQ (rig.plugin->getChannelCountOfBus (true, 0), 1);

    // The container takes stereo, which tells the plug-in the channel counts
    // changed; the plug-in then refuses stereo itself: the container goes
    // back with it, and the combo shows the plug-in's layout at the next
    // update.
    rig.plugin->refuseAfterChannelChange = true;
    row->applyLayout (juce::AudioChannelSet::stereo());
    EXPECT_EQ (container.getChannelCountOfBus (true, 0), 1);
    EXPECT_EQ (rig.plugin->getChannelCountOfBus (true, 0), 1);
    EXPECT_EQ (container.getBusesLayout(), rig.plugin->getBusesLayout());
    EXPECT_EQ (container.getTotalNumInputChannels(), rig.plugin->getTotalNumInputChannels());
    window.update();
    EXPECT_EQ (window.getRow (true, 0)->getCombo().getText(), juce::String ("Mono"));
}

// The VST3 gain plug-in plays a steady signal out of the first output, which
// the JACK server loops back into the first input: while the window is open
// nothing arrives; after a mono layout is chosen and the window closes, the
// signal arrives again.
TEST (IOConfigurationWindow, TheGainPluginIsSilentWhileOpenAndPlaysItsNewLayoutAfter)
{
    AUDIO_ROUTING_RIG (AudioRoutingRig, rig);
    auto* gain = rig.addFreePlugin (testplugins::Kind::gain, "Gain");
    ASSERT_NE (gain, nullptr);
    ASSERT_TRUE (rig.jack.connect (rig.jack.getClientName() + ":out_1", rig.jack.getClientName() + ":in_1"));

    auto source = std::make_shared<TestProcessor> (2, 0.0f);
    source->constantToAdd = 0.5f;
    auto heard = std::make_shared<TestProcessor> (2, 1.0f);
    auto& router = rig.router();
    const auto node = rig.nodeOf (gain);
    router.addNode (source, 300);
    router.addNode (heard, 301);

    for (int c : { 0, 1 })
        ASSERT_TRUE (router.addConnection (300, node, c, c, true));

    router.removeNodeConnections (AudioEngine::hardwareOutputNodeId);
    ASSERT_TRUE (router.addConnection (node, AudioEngine::hardwareOutputNodeId, 0, 0, true));
    ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, 301, 0, 0, true));
    rig.core().resumeProcessing();

    auto arrives = [&] (float level)
    {
        return ui::pumpUntil ([&] { return std::abs (heard->lastInputPeak.load() - level) < 0.01f; }, 10000);
    };
    ASSERT_TRUE (arrives (0.5f)) << heard->lastInputPeak.load();

    {
        IOConfigurationWindow window (*gain);
        EXPECT_EQ (window.getWidth(), 450);
        EXPECT_EQ (window.getHeight(), 270);
        EXPECT_FALSE (window.getAddButton (true).isEnabled());
        EXPECT_FALSE (window.getRemoveButton (true).isEnabled());
        ASSERT_TRUE (arrives (0.0f));
        const auto blocks = heard->blocksProcessed.load();
        ASSERT_TRUE (ui::pumpUntil ([&] { return heard->blocksProcessed.load() > blocks + 10; }));
        EXPECT_EQ (heard->lastInputPeak.load(), 0.0f);

        // Mono and Stereo head the combo, Stereo chosen; discrete sets only
        // in their sub-menu, and no ambisonic one.
        auto& combo = window.getRow (true, 0)->getCombo();
        juce::StringArray top;
        juce::StringArray discrete;

        for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu()); it.next();)
        {
            top.add (it.getItem().text);

            if (it.getItem().text == "Discreet channels")
                for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                    discrete.add (sub.getItem().text);
        }

        ASSERT_GE (top.size(), 2);
        EXPECT_EQ (top[0], juce::String ("Mono"));
        EXPECT_EQ (top[1], juce::String ("Stereo"));
        EXPECT_EQ (combo.getText(), juce::String ("Stereo"));
        // The plug-in takes any one-channel set, the zeroth-order ambisonic
        // one too; it stays in its sub-menu.
        for (const auto& text : top)
            EXPECT_FALSE (text.contains ("Ambisonics")) << text;

        for (const auto& text : top)
            EXPECT_FALSE (text.startsWith ("Discrete")) << text;

        for (const auto& text : discrete)
            EXPECT_TRUE (text.startsWith ("Discrete")) << text;

        // Of the eight-channel sets the plug-in takes, only those a VST3 bus
        // can describe: the octagonal set's wide speakers have no VST3
        // speaker, and the plug-in would be handed some other set for it.
        EXPECT_TRUE (top.contains ("7.1 Surround")) << top.joinIntoString (", ");
        EXPECT_FALSE (top.contains ("Octagonal")) << top.joinIntoString (", ");

        findItem (*combo.getRootMenu(), "Mono")->action();
        EXPECT_EQ (gain->getTotalNumInputChannels(), 1);
        EXPECT_EQ (gain->getPluginInstance()->getTotalNumInputChannels(), 1);
        EXPECT_EQ (gain->getPluginInstance()->getTotalNumOutputChannels(), 1);
        // The connection into the second channel went with it.
        EXPECT_FALSE (router.isConnected (300, 1, node, 1));
        EXPECT_TRUE (router.isConnected (300, 0, node, 0));
        EXPECT_TRUE (ui::pumpUntil ([&] { return window.getRow (true, 0)->getCombo().getText() == "Mono"; }));
    }

    EXPECT_FALSE (gain->isSuspended());
    EXPECT_TRUE (arrives (0.5f)) << heard->lastInputPeak.load();
}

// A cue or a controller may remove the plug-in while its bus window is open
// in its call-out: the window lets go of it and the call-out closes.
TEST (IOConfigurationWindow, APluginRemovedWhileOpenClosesItsCallOut)
{
    AUDIO_ROUTING_RIG (AudioRoutingRig, rig);
    auto* gain = rig.addFreePlugin (testplugins::Kind::gain, "Gain");
    ASSERT_NE (gain, nullptr);

    auto& box = juce::CallOutBox::launchAsynchronously (std::make_unique<IOConfigurationWindow> (*gain),
                                                        { 300, 300, 20, 20 }, nullptr);
    juce::Component::SafePointer<juce::CallOutBox> openBox (&box);
    juce::Component::SafePointer<IOConfigurationWindow> window;

    for (auto* child : box.getChildren())
        if (auto* w = dynamic_cast<IOConfigurationWindow*> (child))
            window = w;

    ASSERT_NE (window, nullptr);
    ui::pumpMessages (100);
    EXPECT_TRUE (gain->isSuspended());
    EXPECT_EQ (window->getNumRows (true), 1);

    rig.data->removePlugin (gain, false);

    // The removal pumps messages before it frees the plug-in: the call-out
    // may already be gone; a window still standing holds nothing of it.
    if (window != nullptr)
        EXPECT_EQ (window->getContainer(), nullptr);

    EXPECT_TRUE (ui::pumpUntil ([&] { return openBox == nullptr; })) << "the call-out stayed open";
}
