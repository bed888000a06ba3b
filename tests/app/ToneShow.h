#pragma once

#include "../control/OscTools.h"
#include "app/commands/AppCommands.h"
#include "cues/AudioCueSupport.h"
#include "cues/CueGroup.h"
#include "control/ControllerManager.h"
#include "control/osc/OSCcontroller.h"
#include "control/osc/OscRemoteHost.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/plugins/PluginContainer.h"
#include "project/ProjectRig.h"
#include "project/WorkspaceManager.h"
#include "support/AppProcess.h"
#include "support/JackServer.h"
#include "support/UiTestHarness.h"
#include "ui/plugins/PluginWindowManager.h"

#include <vector>

// A show for tests that start the built program and tell by a JACK client
// which cue plays, and their fixture.
namespace toneshow
{
// Fire Next Cue's key in the program these tests start.
constexpr auto goKey = "F9";

// A show on the test's JACK server: an OSC controller listening on `port`,
// an armed list of three numbered cues that each play a minute of tone on
// both outputs, and a plug-in of `type` on its own, not in a chain.
// `commandAddresses`, when given, gets the address of every command of the
// program, as its OSC controllers answer them. `extend`, when given, adds to
// the show before it is saved.
using Extension = std::function<void (projecttest::ProjectRig&, CueList&)>;

inline juce::File make (const juce::File& file, int port, const JackServer& jack, const juce::PluginDescription& type,
                        juce::StringArray* commandAddresses = nullptr, const Extension& extend = nullptr)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    projecttest::ProjectRig rig;
    const auto state = JackServer::makeAudioSettings (256);
    EXPECT_TRUE (jack.isRunning() && rig.data->getAudioCore()->restoreDeviceState (state.get()).isEmpty());

    auto* router = rig.data->getAudioCore()->getRouter();

    // The outputs take connections once the graph has the device's channels.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (ui::pumpUntil ([&] {
            return router->isConnected (AudioEngine::audioCueEngineNodeId, channel, AudioEngine::hardwareOutputNodeId, channel)
                   || router->addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, channel, channel, true);
        },
                                    10000))
            << "output " << channel;

    auto* list = rig.data->getCueListManager()->addCueList();
    list->setName ("Main Show");

    for (auto* name : { "Song", "Encore", "Finale" })
    {
        auto* group = new CueGroup();
        group->setName (name);
        group->setCueNumber (juce::String (list->getNumChildren() + 1));
        list->insertCue (group, list->getNumChildren(), false);
        auto* audio = new AudioCue();
        group->insertCue (audio, 0, false);
        audio->setAudioFile (*rig.data, audiocuetest::makeSoxFile (file.getParentDirectory(), juce::String (name) + ".wav", 60.0, "sine 440 sine 660", "vol 0.5")
                                            .getFullPathName());
    }

    list->setNextCue (list->getChild (0));
    std::shared_ptr<PluginContainer> plugin;
    rig.data->addPlugin (plugin, type, 0, false, nullptr);
    EXPECT_NE (plugin, nullptr);

    // The program's command targets register their commands as it does.
    juce::ApplicationCommandManager commands;
    PluginWindowManager pluginWindows (*rig.data, nullptr);
    WorkspaceManager workspaces (rig.data.get(), nullptr);

    for (const auto& entry : AppCommands::getTable())
    {
        juce::ApplicationCommandInfo info (entry.id);
        AppCommands::describe (entry.id, info);
        commands.registerCommand (info);
    }

    commands.registerAllCommandsForTarget (&pluginWindows);
    commands.registerAllCommandsForTarget (&workspaces);
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> addressed (OscRemoteHost::get().commands, &commands);

    auto* osc = new OSCcontroller (rig.data.get());
    rig.data->getControllerManager()->addController (osc);

    for (int i = 0; commandAddresses != nullptr && i < osc->getNumCommandAddresses(); ++i)
        commandAddresses->add (osc->getCommandAddress (i));

    osc->setName ("Tablet");
    osc->setHostAddress ("127.0.0.1");
    osc->setReceivePort (port);
    osc->setSendPort (port + 1);

    if (extend != nullptr)
        extend (rig, *list);

    EXPECT_TRUE (rig.project().doSaveProject (file, false, false));
    return file;
}

// A command's key in the user's key file, in the framework's words
// ("ctrl + shift + F1").
struct CommandKey
{
    juce::CommandID command;
    juce::String key;
};

// The built program started with a show of `make`, with F9 as the GO key.
class AppTest : public AppProcessTestBase
{
protected:
    void SetUp() override
    {
        AppProcessTestBase::SetUp();

        if (! osctools::haveLiblo())
            KS_MISSING_DEPENDENCY() << "needs oscsend (liblo-tools)";
    }

    void TearDown() override
    {
        if (app != nullptr)
            app->killNow();
    }

    // Starts it in a home folder named after `homeName`, with the show's
    // plug-in of `type` known, the user's `keys` besides the GO key, and
    // `moreSettings` in its settings; `beforeStart` runs once the show is made.
    void start (const juce::String& homeName, const juce::PluginDescription& type, juce::StringArray* commandAddresses = nullptr,
                const std::vector<CommandKey>& keys = {}, const juce::StringPairArray& moreSettings = {},
                const std::function<void()>& beforeStart = nullptr)
    {
        app = std::make_unique<AppProcess> (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile (homeName, ""));
        juce::StringPairArray settings;
        settings.set ("AskForCrashInfo", "0");
        settings.set ("silentProjectLoad", "1");
        settings.addArray (moreSettings);
        ASSERT_TRUE (app->changeSettings (settings));
        ASSERT_TRUE (app->writeKnownPlugins ({ type }));
        juce::String mappings ("<MAPPING commandId=\"101300\" key=\"" + juce::String (goKey) + "\"/>");

        for (const auto& k : keys)
            mappings << "<MAPPING commandId=\"" << juce::String::toHexString (k.command) << "\" key=\"" << k.key << "\"/>";

        ASSERT_TRUE (app->getSettingsFolder().getChildFile ("KeyCommands.xml").replaceWithText ("<KEYMAPPINGS basedOnDefaults=\"1\">" + mappings + "</KEYMAPPINGS>"));

        oscPort = osctools::freeUdpPort (45000 + juce::Random::getSystemRandom().nextInt (6000));
        show = make (app->getHome().getChildFile ("show/Show.rack2"), oscPort, jack, type, commandAddresses, extendShow);

        if (beforeStart != nullptr)
            beforeStart();

        if (IsSkipped() || HasFatalFailure())
            return;

        ASSERT_TRUE (app->start ({ show.getFullPathName() }));
        ASSERT_TRUE (app->waitForStartUp (60000)) << app->getOutput();
        ASSERT_TRUE (app->waitForLogLine ("loadProject - done", 60000)) << app->getDebugLog().loadFileAsString();
        mainWindow = app->waitForWindow();
        ASSERT_NE (mainWindow, 0ul);
    }

    // A key pressed over the main window, with the X focus given to it.
    void keyToMainWindow (const juce::String& key) const
    {
        const auto geometry = readWindowGeometry (mainWindow);
        ui::runTool ({ "xdotool", "mousemove", juce::String (geometry.x + 200), juce::String (geometry.y + 200) });
        ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (mainWindow), "key", "--clearmodifiers", key });
    }

    // The X window that has the keyboard, as `xdotool getwindowfocus` tells
    // it; 0 when none has.
    static unsigned long windowWithTheKeys()
    {
        return (unsigned long) ui::runTool ({ "xdotool", "getwindowfocus" }).trim().getLargeIntValue();
    }

    std::unique_ptr<AppProcess> app;
    toneshow::Extension extendShow; // set before start
    juce::File show;
    unsigned long mainWindow = 0;
    int oscPort = 0;
};
} // namespace toneshow
