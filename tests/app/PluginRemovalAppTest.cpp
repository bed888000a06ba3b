#include "project/ProjectRig.h"
#include "../control/OscTools.h"
#include "control/ControllerManager.h"
#include "control/osc/OSCcontroller.h"
#include "support/AppProcess.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

#include <csignal>

// The built program removes plug-ins whose editor windows are open and that
// the user has just clicked into: loose ones, ones in chains and duplicates
// of one whose own window stays open, by the menu bar as a user clicks it,
// each answered "Yes" at the question. The editor's window goes, and the
// program plays on and still ends cleanly when asked. A removal brought the
// program down now and then, so each start removes several.
namespace
{
enum class Kind
{
    loose,
    inChain,
    duplicate
};

const juce::String editorWindowName = "Kestrum Test GainUI";

// A show of `count` VST3 gain plug-ins, loose or each in a chain of its own,
// and an OSC controller listening on `port`, saved by the model as the
// program would save it.
juce::File makeRemovalShow (const juce::File& file, Kind kind, int count, int port)
{
    projecttest::ProjectRig rig;
    const auto gain = testplugins::describe (testplugins::Kind::gain);

    for (int i = 0; i < count; ++i)
    {
        std::shared_ptr<PluginContainer> plugin;

        if (kind == Kind::inChain)
        {
            auto chain = rig.data->getAudioCore()->getChainManager()->createChain ("Chain " + juce::String (i + 1));
            rig.data->addPlugin (plugin, gain, 0, false, chain.get());

            if (plugin != nullptr)
                chain->insertPlugin (plugin, -1);
        }
        else
        {
            rig.data->addPlugin (plugin, gain, 0, true, nullptr);
        }

        EXPECT_NE (plugin, nullptr);
    }

    auto* controller = new OSCcontroller (rig.data.get());
    rig.data->getControllerManager()->addController (controller);
    controller->setReceivePort (port);

    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (rig.project().doSaveProject (file, false, false));
    return file;
}

class PluginRemovalAppTest : public AppProcessTestBase
{
protected:
    static constexpr int removalsPerStart = 3;

    void SetUp() override
    {
        AppProcessTestBase::SetUp();

        if (! IsSkipped() && ! osctools::haveLiblo())
            KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";
    }

    static juce::File makeHome (const juce::String& name)
    {
        return juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile (name, "");
    }

    // The program's command by its OSC address.
    void command (const juce::String& category, const juce::String& name) const
    {
        osctools::oscsend (port, { "/Command/" + category + "/" + name });
    }

    juce::Array<unsigned long> editorWindows() const { return app->findWindowsNamed (editorWindowName); }

    bool waitForEditors (int count) const
    {
        return ui::pumpUntil ([&] { return editorWindows().size() == count; }, 20000);
    }

    // Starts the program with a show holding a plug-in of that kind for
    // each removal (a duplicate's original only).
    void start (Kind kind)
    {
        port = osctools::freeUdpPort (52000 + juce::Random::getSystemRandom().nextInt (3000));
        app = std::make_unique<AppProcess> (makeHome ("removal"));
        juce::StringPairArray settings;
        settings.set ("silentProjectLoad", "1");
        settings.set ("AskForCrashInfo", "0");
        ASSERT_TRUE (app->changeSettings (settings));
        ASSERT_TRUE (app->writeKnownPlugins ({ testplugins::describe (testplugins::Kind::gain) }));
        const auto show = makeRemovalShow (app->getHome().getChildFile ("Show.rack2"), kind,
                                    kind == Kind::duplicate ? 1 : removalsPerStart, port);

        ASSERT_TRUE (app->start ({ show.getFullPathName() }));
        ASSERT_TRUE (app->waitForStartUp (60000)) << app->getOutput();
        ASSERT_TRUE (app->waitForLogLine ("loadProject - done", 60000)) << app->getDebugLog().loadFileAsString();
        mainWindow = app->waitForWindow();
        ASSERT_NE (mainWindow, 0ul);
    }

    // Opens the editor of the next plug-in to remove (of a fresh duplicate,
    // beside its original's), which the user clicks into, selecting it, and
    // types: the editor's own connection to the display is busy as it goes.
    void openEditorToRemove (Kind kind)
    {
        // With nothing selected the first plug-in of the show is selected.
        command ("PluginWindows", "SelectNextPlugin");

        if (kind == Kind::duplicate)
        {
            if (editorWindows().isEmpty())
            {
                command ("PluginWindows", "ShowHideselectedplugin");
                ASSERT_TRUE (waitForEditors (1)) << "the editor did not open";
            }

            // The copy opens its own window, in front of its original's.
            command ("SelectedPlugin", "Duplicateselectedplugin");
            ASSERT_TRUE (waitForEditors (2)) << "the duplicate's editor did not open";
        }
        else
        {
            command ("PluginWindows", "ShowHideselectedplugin");
            ASSERT_TRUE (waitForEditors (1)) << "the editor did not open";
        }

        const auto editor = readWindowGeometry (editorWindows().getLast());
        ui::clickAt (editor.x + editor.width / 2, editor.y + 20);
        ui::pumpMessages (500);
        ui::runTool ({ "xdotool", "type", "abc" });
        ui::pumpMessages (500);
    }

    // Plugins ▸ Remove selected plugin, through the menu bar: a click on its
    // first menu, then Right to the Plugins menu, Up to its last item.
    void removeByMenu() const
    {
        const auto frame = readWindowGeometry (mainWindow);
        ui::clickAt (frame.x + projectMenuX, frame.y + windowBorder + titleBarHeight / 2);
        ui::pumpMessages (300);

        for (const auto* key : { "Right", "Up", "Return" })
        {
            ui::runTool ({ "xdotool", "key", key });
            ui::pumpMessages (200);
        }
    }

    // Answers "Yes" at the program's question of that title.
    bool answer (const juce::String& title) const
    {
        unsigned long question = 0;

        if (! ui::pumpUntil ([&] { return (question = app->findWindowsNamed (title).getFirst()) != 0; }, 20000))
            return false;

        ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (question), "key", "Return" });
        return true;
    }

    // Each kind in a start of its own, removed `removalsPerStart` times the
    // one way; the program still ends cleanly after.
    void removeEachKind()
    {
        const std::pair<Kind, const char*> kinds[] = { { Kind::loose, "loose" }, { Kind::inChain, "in a chain" }, { Kind::duplicate, "a duplicate" } };

        for (const auto& [kind, kindName] : kinds)
        {
            SCOPED_TRACE (kindName);
            start (kind);

            for (int removal = 1; removal <= removalsPerStart && ! HasFatalFailure(); ++removal)
            {
                SCOPED_TRACE ("removal " + juce::String (removal));
                openEditorToRemove (kind);

                if (HasFatalFailure())
                    break;

                const auto editorsBefore = editorWindows().size();

                removeByMenu();

                ASSERT_TRUE (answer ("Remove plugin\\?")) << "no question came";
                EXPECT_TRUE (waitForEditors (editorsBefore - 1)) << "the editor's window stayed";

                // What the editor had registered with the message loop would
                // run in its next passes.
                ASSERT_EQ (app->waitForExit (2000), -1) << "the program ended\n" << app->getOutput();
            }

            if (HasFatalFailure())
                return;

            // It still answers: asked to end, it offers to save the changed
            // show, saves it and ends.
            app->sendSignal (SIGTERM);
            EXPECT_TRUE (answer ("Save Project\\?")) << "no save question came";
            EXPECT_EQ (app->waitForExit (20000), 0) << app->getOutput();
            app.reset();
        }
    }

    std::unique_ptr<AppProcess> app;
    unsigned long mainWindow = 0;
    int port = 0;
};
} // namespace

TEST_F (PluginRemovalAppTest, APluginWhoseEditorIsOpenIsRemovedWithItsEditorByTheMenu)
{
    removeEachKind();
}

// Removing asks a question, which a command from outside never opens: by the
// OSC controller's address the plug-in and its open editor stay, nothing asks,
// the notice says the command did not run, and the program still ends cleanly.
TEST_F (PluginRemovalAppTest, APluginWhoseEditorIsOpenIsKeptWhenItsRemovalComesByOsc)
{
    const std::pair<Kind, const char*> kinds[] = { { Kind::loose, "loose" }, { Kind::inChain, "in a chain" }, { Kind::duplicate, "a duplicate" } };

    for (const auto& [kind, kindName] : kinds)
    {
        SCOPED_TRACE (kindName);
        start (kind);
        openEditorToRemove (kind);

        if (HasFatalFailure())
            return;

        const auto editorsBefore = editorWindows().size();
        command ("SelectedPlugin", "Removeselectedplugin");

        // The notice is told once the command is turned away: no question
        // comes after it.
        ASSERT_TRUE (ui::pumpUntil ([&] { return ! app->findWindowsNamed ("Remote command not run").isEmpty(); }, 20000))
            << "no notice came\n" << app->getDebugLog().loadFileAsString();
        EXPECT_TRUE (app->findWindowsNamed ("Remove plugin\\?").isEmpty()) << "a question holds the keyboard";
        EXPECT_EQ (editorWindows().size(), editorsBefore) << "the editor's window went";

        // Asked to end, it ends, saving the show if the typing in the editor
        // changed it.
        app->sendSignal (SIGTERM);

        if (app->waitForExit (3000) == -1)
            answer ("Save Project\\?");

        EXPECT_EQ (app->waitForExit (20000), 0) << app->getOutput();
        app.reset();
    }
}
