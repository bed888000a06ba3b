#include "ToneShow.h"
#include "support/JackListener.h"
#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// Commands sent to the built program by OSC while a show runs: one whose
// action needs a chooser or a question runs nothing and says so in a notice,
// and the GO key pressed meanwhile plays the next cue, as a JACK client
// hears; Quit by its exact address still asks before the show ends.
namespace
{
using toneshow::goKey;
const juce::String refusedTitle ("Remote command not run");

class RemoteCommandsAppTest : public toneshow::AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();

        if (! IsSkipped() && ! HasFailure())
            start ("remote-commands", testplugins::describe (testplugins::Kind::gain), &commandAddresses);
    }

    juce::StringArray commandAddresses;
};
} // namespace

// Save As by a wildcard that none of the guarded commands matches, Add New
// Chain (its settings dialog), and the exact Save of a project whose file is
// not there (so that saving needs a chooser): each is refused with a notice,
// and a GO pressed once the command has been handled plays the next cue.
// Then Quit by its exact address asks whether to save the changes (a view
// set added made one).
TEST_F (RemoteCommandsAppTest, ACommandThatNeedsAChooserRunsNothingAndTheGoKeyPlays)
{
    JackListener listener (jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();

    const struct
    {
        const char* address;
        const char* chooser; // the title of the window it would open
    } cases[] = {
        { "/Command/Project/Save?s", "Save project as" },
        { "/Command/Chains/AddNewChain", "Chain Settings" },
        { "/Command/Project/SaveProject", "Save project" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);

        // A project whose file has gone saves through a chooser, as an
        // untitled one does.
        if (juce::String (c.address).endsWith ("SaveProject"))
            ASSERT_TRUE (show.deleteFile());

        ASSERT_TRUE (ui::pumpUntil ([&] { return listener.isQuietFor (20); }, 20000)) << "silent before GO";
        listener.forget();
        const auto told = app->getDebugLog().loadFileAsString().length();
        osctools::oscsend (oscPort, { c.address });

        // The command has been handled: told of, or its chooser shows.
        ASSERT_TRUE (ui::pumpUntil ([&] {
            return app->getDebugLog().loadFileAsString().substring (told).contains (refusedTitle) || ! app->findWindowsNamed (c.chooser).isEmpty();
        },
                                    20000));

        keyToMainWindow (goKey);
        EXPECT_TRUE (ui::pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 15000)) << "the GO key played nothing";
        EXPECT_TRUE (app->findWindowsNamed (c.chooser).isEmpty());
        EXPECT_TRUE (ui::pumpUntil ([&] { return ! app->findWindowsNamed (refusedTitle).isEmpty(); }, 10000)) << "no notice";

        if (HasFailure())
            return;

        keyToMainWindow ("shift+Escape");
    }

    EXPECT_FALSE (show.existsAsFile()) << "the refused Save wrote the file";
    EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("remote-command-refused.png")));

    // A change to the project that asks nothing: a view set added, as the
    // controller's host hears.
    osctools::OscDump dump (oscPort + 1);
    ASSERT_TRUE (dump.waitFor ("/ViewSets/Update", [&] { osctools::oscsend (oscPort, { "/Init" }); }));
    osctools::oscsend (oscPort, { "/Command/SelectedPlugin/AddanewViewSet" });
    ASSERT_TRUE (dump.waitFor ("/ViewSets/Changed"));

    osctools::oscsend (oscPort, { "/Command/Application/Quit" });
    const juce::String saveQuestion ("Save Project\\?"); // a pattern: the title ends in a question mark
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! app->findWindowsNamed (saveQuestion).isEmpty(); }, 20000)) << "Quit did not ask";
    EXPECT_TRUE (app->isRunning());
}

// Every command of the program sent by its OSC address, in the order they are
// registered: each one leaves the keyboard with the main window (a command
// that would open a window or a question that takes it is turned away), and
// the GO key pressed afterwards, where the keys are, plays the next cue.
// Exit is left out: it asks before the show ends. The project has a change
// and no file, so that New Project, Close Project and Save ask too, and its
// plug-in is selected, so that the commands on the selected plug-in act.
TEST_F (RemoteCommandsAppTest, NoCommandFromOutsideTakesTheKeys)
{
    JackListener listener (jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();
    ASSERT_GT (commandAddresses.size(), 80) << commandAddresses.joinIntoString (" ");
    ASSERT_TRUE (commandAddresses.contains ("/Command/Controllers/HardwareControllersSetup"));

    osctools::OscDump dump (oscPort + 1);
    const auto answers = [&] {
        int n = 0;

        for (const auto& line : dump.lines())
            n += line.contains ("/ViewSets/Update") ? 1 : 0;

        return n;
    };
    ASSERT_TRUE (dump.waitFor ("/ViewSets/Update", [&] { osctools::oscsend (oscPort, { "/Init" }); }));

    // Each "/Init" is answered once every message before it, and the command
    // it posted, have been handled.
    const auto handled = [&] {
        for (int round = 0; round < 2; ++round)
        {
            const auto before = answers();
            osctools::oscsend (oscPort, { "/Init" });

            if (! ui::pumpUntil ([&] { return answers() > before; }, 15000))
                return false;
        }

        return true;
    };

    osctools::oscsend (oscPort, { "/Command/SelectedPlugin/AddanewViewSet" });
    osctools::oscsend (oscPort, { "/Command/PluginWindows/SelectNextPlugin" });
    ASSERT_TRUE (show.deleteFile());
    keyToMainWindow ("shift");
    ASSERT_EQ (windowWithTheKeys(), mainWindow);
    juce::StringArray tookTheKeys;

    for (const auto& address : commandAddresses)
    {
        if (address == "/Command/General/Exit")
            continue;

        osctools::oscsend (oscPort, { address });
        ASSERT_TRUE (handled()) << address;
        ASSERT_TRUE (app->isRunning()) << address;

        // A plug-in window that an editor opening again gives the keys to
        // gives them back at once.
        if (! ui::pumpUntil ([&] { return windowWithTheKeys() == mainWindow; }, 3000))
        {
            tookTheKeys.add (address);
            keyToMainWindow ("shift");
        }
    }

    EXPECT_TRUE (tookTheKeys.isEmpty()) << tookTheKeys.joinIntoString (", ");
    EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("remote-commands-all.png")));

    // Quiet again, then GO where the keys are, over the main window.
    osctools::oscsend (oscPort, { "/Command/CueLists/StopAllCues" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return listener.isQuietFor (20); }, 20000)) << "silent before GO";
    listener.forget();
    const auto geometry = readWindowGeometry (mainWindow);
    ui::runTool ({ "xdotool", "mousemove", juce::String (geometry.x + 200), juce::String (geometry.y + 200) });
    ui::runTool ({ "xdotool", "key", "--clearmodifiers", goKey });
    EXPECT_TRUE (ui::pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 15000)) << "the GO key played nothing";
}
