#include "AppWindowRig.h"
#include "app/main/NoticeWindow.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/snapshots/PluginSnapshot.h"
#include "processors/snapshots/PluginSnapshotList.h"
#include "project/ProjectDialogs.h"
#include "storage/AppSettings.h"
#include "support/JackListener.h"
#include "support/TestPlugins.h"
#include "support/TestProcessors.h"
#include "ui/plugins/PluginHeaderComponent.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <gtest/gtest.h>

namespace
{
// One plug-in of every LV2 bundle that scripts/install-deps.sh installs from
// x42-plugins, and an mda plug-in, which has no editor of its own.
const char* const lv2Uris[] = {
    "http://gareus.org/oss/lv2/fil4#stereo",
    "http://gareus.org/oss/lv2/dpl#stereo",
    "http://gareus.org/oss/lv2/darc#stereo",
    "http://gareus.org/oss/lv2/sisco#Stereo",
    "http://gareus.org/oss/lv2/spectra#Mono",
    "http://gareus.org/oss/lv2/stepseq#s8n8",
    "http://gareus.org/oss/lv2/tuna#one",
    "http://gareus.org/oss/lv2/balance",
    "http://gareus.org/oss/lv2/fat1",
    "http://gareus.org/oss/lv2/matrixmixer#i8o8",
    "http://gareus.org/oss/lv2/phaserotate#stereo",
    "http://gareus.org/oss/lv2/xfade",
    "http://gareus.org/oss/lv2/meters#EBUr128",
    "http://gareus.org/oss/lv2/mixtri#lv2",
    "http://gareus.org/oss/lv2/nodelay",
    "http://gareus.org/oss/lv2/onsettrigger#bassdrum_stereo",
    "http://gareus.org/oss/lv2/stereoroute",
    "http://gareus.org/oss/lv2/testsignal",
    "http://gareus.org/oss/lv2/controlfilter#lowpass",
    "http://gareus.org/oss/lv2/midifilter#channelfilter",
    "http://gareus.org/oss/lv2/midigen",
    "http://gareus.org/oss/lv2/mididebug",
    "http://gareus.org/oss/lv2/midimap",
    "http://gareus.org/oss/lv2/convoLV2#Stereo",
    "http://gareus.org/oss/lv2/zeroconvolv#CfgStereo",
    "http://drobilla.net/plugins/mda/Delay",
};

juce::Component* findNamed (juce::Component& root, const juce::String& name)
{
    if (root.getName() == name)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findNamed (*child, name))
            return found;

    return nullptr;
}

// A 160 Hz sine, where x42-eq's first band sits by default, at an eighth of
// full scale on every channel.
class ToneSource : public TestProcessor
{
public:
    ToneSource() : TestProcessor (2, 0.0f) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        TestProcessor::processBlock (buffer, midi);
        const auto rate = getSampleRate() > 0.0 ? getSampleRate() : 48000.0;
        const auto step = juce::MathConstants<double>::twoPi * 160.0 / rate;

        for (int i = 0; i < buffer.getNumSamples(); ++i, phase += step)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, 0.125f * (float) std::sin (phase));
    }

private:
    double phase = 0.0;
};

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    return nullptr;
}

// The source, added to the graph as node 300, feeds both channels of a stereo
// chain whose first channel alone plays on the first output. False when a
// connection was refused.
bool playThroughStereoChain (DataModule& data, ProcessorChain& chain, std::shared_ptr<juce::AudioProcessor> source)
{
    using namespace AudioEngine;
    auto& router = *data.getAudioCore()->getRouter();
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    chain.changeBusesLayout (stereo);
    const auto c = (std::uint32_t) chain.getProcessorId();
    router.addNode (std::move (source), 300);
    router.removeNodeConnections (hardwareOutputNodeId);
    bool connected = true;

    for (int channel : { 0, 1 })
        connected = router.addConnection (300, c, channel, channel, true) && connected;

    return router.addConnection (c, hardwareOutputNodeId, 0, 0, true) && connected;
}

// A click into the editor and a drag across it, as a user tries a knob.
void useEditor (PluginHeaderWindow& window)
{
    const auto area = window.getEditorWindow().getScreenBounds();
    ui::clickAt (area.getCentreX(), area.getCentreY());
    ui::dragWithPointer ({ area.getX() + area.getWidth() / 3, area.getCentreY() },
                         { area.getX() + area.getWidth() / 3, area.getY() + area.getHeight() / 4 }, 3);
    EXPECT_EQ (window.getEditorWindow().getScreenBounds().getTopLeft(),
               window.getScreenPosition() + juce::Point<int> (1, window.getHeader().getHeaderHeight()))
        << "the editor stays below its header";
}

// Whether a scope's editor draws a trace of its first channel (green, over a
// grid line where the level is 0.5) across most of its plot, the editor's
// left part, once the pointer has come over it (the scope draws its first
// picture then).
bool showsTrace (PluginHeaderWindow& window)
{
    const auto area = window.getEditorWindow().getScreenBounds();
    ui::runTool ({ "xdotool", "mousemove", juce::String (area.getCentreX()), juce::String (area.getCentreY()) });
    const auto plot = area.withWidth (area.getWidth() * 3 / 5).reduced (0, 10);
    const auto green = [] (juce::Colour c) { return c.getGreen() >= 120 && c.getRed() * 2 < c.getGreen() && c.getBlue() * 2 < c.getGreen(); };
    const auto shows = [&] (const juce::Image& screen) { return ui::widestRowOf (screen, plot, green) > plot.getWidth() / 2; };
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-editor-scope-app.png");
    return shows (ui::takeScreenshotShowing (png, shows, 20000));
}
} // namespace

// Every kind of editor the installed plug-ins bring, in the running program,
// while a chain plays: each plug-in is added to the chain, its editor opens by
// itself, takes a click and a drag, is closed by the header's close button
// and opened again, and the scope among them draws a trace of the chain's
// signal; the program plays on all the while (a JACK
// client of the test hears its outputs). An editor whose UI refuses to start
// is told in the notice window, without a window of its own.
TEST (PluginEditorsInTheApplication, EveryInstalledKindOfEditorIsUsedWhileItsChainPlays)
{
    KS_REQUIRE_DISPLAY();

    // The program writes the known plug-ins back as it ends: gone after it.
    struct ForgetKnownPlugins
    {
        ~ForgetKnownPlugins() { PluginListFile::getDefaultFile().deleteFile(); }
    } forget;

    ASSERT_TRUE (testplugins::linkRefusingUiIntoUserLv2Folder());
    const juce::ScopeGuard unlink { [] { testplugins::userLv2Folder().deleteRecursively(); } };

    std::vector<juce::PluginDescription> types;
    {
        juce::LV2PluginFormat lv2;

        for (const auto* uri : lv2Uris)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            lv2.findAllTypesForFile (found, uri);

            if (found.isEmpty())
                KS_MISSING_DEPENDENCY() << "x42-plugins and mda-lv2 are not installed: " << uri;

            types.push_back (*found.getFirst());
        }

        juce::OwnedArray<juce::PluginDescription> refusing;
        lv2.findAllTypesForFile (refusing, testplugins::refusingUiUri);
        ASSERT_EQ (refusing.size(), 1);
        types.push_back (*refusing.getFirst());
    }

    for (const auto kind : { testplugins::Kind::gain, testplugins::Kind::latency, testplugins::Kind::midi,
                             testplugins::Kind::sidechain })
        types.insert (types.begin(), testplugins::describe (kind));

    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    // The default, which an earlier test of the binary may have turned off.
    appSettings->setValue ("OpenPluginWindowWhenAddingPlugin", true);
    NoticeWindow notices (rig.window.get());
    const auto previousNotice = ProjectDialogs::showNotice;
    ProjectDialogs::showNotice = [&] (const juce::String& title, const juce::String& message) { notices.addNotice (title, message); };
    const juce::ScopeGuard restoreNotice { [&] { ProjectDialogs::showNotice = previousNotice; } };

    using namespace AudioEngine;
    auto& data = rig.data();
    auto& router = *data.getAudioCore()->getRouter();
    auto* manager = rig.ui().getPluginWindowManager();
    ASSERT_NE (manager, nullptr);

    // A steady signal into a stereo chain whose first channel plays on the
    // first output; the second output is fed from the source directly.
    auto chain = data.getAudioCore()->getChainManager()->createChain ("Editors");
    auto source = std::make_shared<TestProcessor> (2, 0.0f);
    source->constantToAdd = 0.5f;
    ASSERT_TRUE (playThroughStereoChain (data, *chain, source));
    ASSERT_TRUE (router.addConnection (300, hardwareOutputNodeId, 1, 1, true));
    data.getAudioCore()->resumeProcessing();

    JackListener listener (rig.jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();
    const auto hears = [&listener] (int output)
    {
        listener.forget();
        return ui::pumpUntil ([&] { return listener.heard (output); }, 10000);
    };
    ASSERT_TRUE (hears (0) && hears (1));

    for (const auto& type : types)
    {
        SCOPED_TRACE (type.name.toStdString());
        std::shared_ptr<PluginContainer> plugin;
        data.addPlugin (plugin, type, 0, false, chain.get());
        ASSERT_NE (plugin, nullptr);
        data.sendProcessorInserted (plugin.get());
        chain->insertPlugin (plugin, -1);

        if (type.fileOrIdentifier == testplugins::refusingUiUri)
        {
            // Told, and no window: neither an empty editor nor its header.
            ASSERT_TRUE (ui::pumpUntil ([&] { return notices.getText().contains ("did not start"); }));
            EXPECT_TRUE (notices.isShowing());
            EXPECT_TRUE (notices.getText().contains ("Plugin editor not opened")) << notices.getText();
            EXPECT_FALSE (manager->isPluginWindowOpen (plugin.get()));
            EXPECT_FALSE (plugin->isEditorShown());
            EXPECT_FALSE (notices.hasKeyboardFocus (true)) << "the notice leaves the keyboard where it was";
            ui::pumpMessages (200);
            EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-editor-refused.png")));
        }
        else
        {
            // The editor opens by itself when the plug-in is added.
            ASSERT_TRUE (ui::pumpUntil ([&] { return manager->isPluginWindowOpen (plugin.get()); }, 15000));
            auto* window = manager->getPluginWindow (plugin.get());
            ui::pumpMessages (150);

            // What the plug-in sends reaches its editor: the scope draws what
            // the chain carries.
            if (type.fileOrIdentifier.startsWith ("http://gareus.org/oss/lv2/sisco"))
                EXPECT_TRUE (showsTrace (*window)) << "the scope's editor draws no trace";

            useEditor (*window);

            if (type.fileOrIdentifier == lv2Uris[0])
                EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-editor-lv2.png")));

            auto* close = findNamed (window->getHeader(), "closeButton");
            ASSERT_NE (close, nullptr);
            ui::clickCentreOf (*close);
            ASSERT_TRUE (ui::pumpUntil ([&] { return ! manager->isPluginWindowOpen (plugin.get()); }, 15000));

            // Opened again, as the chain's view button does, and closed.
            manager->togglePluginWindow (plugin.get());
            ASSERT_TRUE (manager->isPluginWindowOpen (plugin.get()));
            ui::pumpMessages (300);
            ASSERT_NE (manager->getPluginWindow (plugin.get()), nullptr);
            manager->closePluginWindow (plugin.get());
        }

        // The program lives and plays on, and once the plug-in is gone from
        // the chain the chain's own sound comes through again.
        EXPECT_TRUE (hears (1));
        data.removePlugin (plugin.get(), false);
        plugin.reset();
        ASSERT_TRUE (ui::pumpUntil ([&] { return chain->getNumPlugins() == 0; }));
        EXPECT_TRUE (hears (0));
    }

    router.removeNode (300);
}

// A plug-in snapshot holds what the editor shows, whether the plug-in's chain
// plays or not: x42-eq boosts a tone by 15 dB ("EQ Boost"); with its chain
// switched off the user turns the equaliser off in its own editor and takes
// "T3". Once the chain plays again, recalling "EQ Boost" and then "T3" leaves
// the tone as it comes in, as a JACK client of the test hears.
TEST (PluginEditorsInTheApplication, ASnapshotTakenWhileTheChainIsOffHoldsTheEditorsChange)
{
    KS_REQUIRE_DISPLAY();
    juce::PluginDescription type;
    {
        juce::LV2PluginFormat lv2;
        juce::OwnedArray<juce::PluginDescription> found;
        lv2.findAllTypesForFile (found, lv2Uris[0]);

        if (found.isEmpty())
            KS_MISSING_DEPENDENCY() << "x42-plugins is not installed: " << lv2Uris[0];

        type = *found.getFirst();
    }

    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    appSettings->setValue ("OpenPluginWindowWhenAddingPlugin", true);

    using namespace AudioEngine;
    auto& data = rig.data();
    auto& router = *data.getAudioCore()->getRouter();
    auto* manager = rig.ui().getPluginWindowManager();
    ASSERT_NE (manager, nullptr);

    auto chain = data.getAudioCore()->getChainManager()->createChain ("Vocals");
    ASSERT_TRUE (playThroughStereoChain (data, *chain, std::make_shared<ToneSource>()));
    data.getAudioCore()->resumeProcessing();

    std::shared_ptr<PluginContainer> plugin;
    data.addPlugin (plugin, type, 0, false, chain.get());
    ASSERT_NE (plugin, nullptr);
    data.sendProcessorInserted (plugin.get());
    chain->insertPlugin (plugin, -1);
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager->isPluginWindowOpen (plugin.get()); }, 15000));

    auto* gain = findParameter (*plugin->getPluginInstance(), "Gain 1");
    ASSERT_NE (gain, nullptr);
    gain->setValue (gain->getValueForText ("15"));

    JackListener listener (rig.jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();

    // The loudest the first output plays from a moment on; the tone is 0.125,
    // boosted about 0.7.
    const auto boosted = [&listener]
    {
        ui::pumpMessages (500);
        listener.forget();
        EXPECT_TRUE (ui::pumpUntil ([&] { return listener.heard (0, 0.05f); }, 10000)) << "the tone is heard";
        ui::pumpMessages (500);
        return listener.heard (0, 0.4f);
    };

    ASSERT_TRUE (boosted());
    auto& snapshots = plugin->getPluginSnapshotList();
    snapshots.createSnapshot ("EQ Boost");

    chain->setProcessingEnabled (false);
    ui::pumpMessages (300);

    // The editor's "Enable" button, left below the curve, as the user clicks it.
    auto* window = manager->getPluginWindow (plugin.get());
    ASSERT_NE (window, nullptr);
    const auto editor = window->getEditorWindow().getScreenBounds();
    ui::clickAt (editor.getX() + editor.getWidth() * 6 / 100, editor.getY() + editor.getHeight() * 61 / 100);
    ui::pumpMessages (3000);
    EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-editor-off-while-chain-off.png")));
    snapshots.createSnapshot ("T3");
    ASSERT_EQ (snapshots.getNumSnapshots(), 2);

    // The click reached the plug-in: once the chain plays, the tone is as it comes.
    chain->setProcessingEnabled (true);
    EXPECT_FALSE (boosted()) << "the editor's Enable was not clicked";

    snapshots.recallSnapshot (0);
    ASSERT_EQ (snapshots.getCurrentSnapshot()->getName(), "EQ Boost");
    EXPECT_TRUE (boosted());
    snapshots.recallSnapshot (1);
    ASSERT_EQ (snapshots.getCurrentSnapshot()->getName(), "T3");
    EXPECT_FALSE (boosted()) << "T3 holds the equaliser the editor showed: off";

    // So does T3's plug-in state alone, without its parameter values.
    snapshots.recallSnapshot (0);
    auto stateOnly = snapshots.getSnapshot (1)->writeToValueTree();
    stateOnly.getChildWithName ("parameters").removeAllProperties (nullptr);
    PluginSnapshot t3State;
    t3State.readFromValueTree (stateOnly, false);
    ASSERT_FALSE (t3State.getHasParameters());
    t3State.recall (*plugin, true, nullptr);
    EXPECT_FALSE (boosted()) << "T3's plug-in state holds the equaliser off";

    manager->closePluginWindow (plugin.get());
    data.removePlugin (plugin.get(), false);
    plugin.reset();
    router.removeNode (300);
}
