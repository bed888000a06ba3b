#include "ToneShow.h"
#include "support/JackListener.h"
#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// Shift+Escape in the built program while a window other than the main one
// has the keys: the show stops, as a JACK client hears, and the window stays.
namespace
{
// Every command that opens a window holding the keys, each on a key of the
// user's: the main component's table, and the plug-in windows' name dialog
// for a new snapshot (it stands for the other name dialogs of that table).
// Function keys with Ctrl+Shift, then with Ctrl: X takes Ctrl+Alt with one to
// switch terminals, and Shift+Alt reads as another modifier.
std::vector<toneshow::CommandKey> windowKeys()
{
    std::vector<toneshow::CommandKey> keys;

    for (const auto& entry : AppCommands::getTable())
        if (entry.holdsTheKeys != nullptr)
            keys.push_back ({ entry.id, {} });

    keys.push_back ({ PluginWindowManager::createPluginSnapshot, {} });

    for (size_t i = 0; i < keys.size(); ++i)
        keys[i].key = juce::String (i < 12 ? "ctrl + shift + F" : "ctrl + F") + juce::String (i % 12 + 1);

    return keys;
}

// "ctrl + shift + F1" in xdotool's words.
juce::String xdotoolKey (const juce::String& key)
{
    return key.removeCharacters (" ");
}

class StopAllKeysAppTest : public toneshow::AppTest
{
protected:
    static void pressKey (const juce::String& key) { ui::runTool ({ "xdotool", "key", "--clearmodifiers", key }); }

    // The next cue of the list's top plays, as the listener hears.
    void playFromTheTop (JackListener& listener)
    {
        osctools::oscsend (oscPort, { "/Command/CueLists/StopAllCues" });
        ASSERT_TRUE (ui::pumpUntil ([&] { return listener.isQuietFor (20); }, 20000)) << "silent before GO";
        listener.forget();
        osctools::oscsend (oscPort, { "/Command/CueLists/Gototop" });
        osctools::oscsend (oscPort, { "/Command/CueLists/FireNextCue" });
        ASSERT_TRUE (ui::pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 15000)) << "GO played nothing";
    }

    // A window other than the main one that has the X keyboard, once the
    // user has looked at it; 0 when none took the keys within the limit.
    unsigned long waitForWindowWithTheKeys() const
    {
        unsigned long window = 0;

        if (! ui::pumpUntil ([&] {
                window = windowWithTheKeys();
                return window != 0 && window != mainWindow;
            },
                             20000))
            return 0;

        ui::pumpMessages (500);
        return window;
    }

    // Shift+Escape where the keys are: whether the show went quiet.
    static bool shiftEscapeStops (JackListener& listener)
    {
        listener.forget();
        pressKey ("shift+Escape");
        return ui::pumpUntil ([&] { return listener.isQuietFor (20); }, 20000);
    }
};
} // namespace

// Each window a command opens by its key while the show plays: an options
// window, a manager, the shortcut editor, the performance monitor, the
// Controllers window, a chooser, a question, a name dialog. Shift+Escape
// typed there stops the show and leaves the window standing with the keys;
// Escape then closes it (the Controllers window, which stays, comes last).
// The project has a change and no file and its plug-in is selected, so that
// every command of the table opens its window.
TEST_F (StopAllKeysAppTest, ShiftEscapeStopsTheShowFromEveryWindowACommandOpens)
{
    const auto keys = windowKeys();
    ASSERT_NO_FATAL_FAILURE (start ("stop-all-keys", testplugins::describe (testplugins::Kind::gain), nullptr, keys));
    JackListener listener (jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();

    // A loaded machine may take longer than one wait of the dump's to answer.
    osctools::OscDump dump (oscPort + 1);
    const auto shows = [&] (const juce::String& text, const std::function<void()>& send) {
        for (int i = 0; i < 6; ++i)
            if (dump.waitFor (text, send))
                return true;

        return false;
    };
    ASSERT_TRUE (shows ("/ViewSets/Update", [&] { osctools::oscsend (oscPort, { "/Init" }); }));
    osctools::oscsend (oscPort, { "/Command/SelectedPlugin/AddanewViewSet" });
    ASSERT_TRUE (shows ("/ViewSets/Changed", [] {}));
    osctools::oscsend (oscPort, { "/Command/PluginWindows/SelectNextPlugin" });
    ASSERT_TRUE (show.deleteFile());

    juce::StringArray playedOn;
    const auto controllers = [&] (unsigned long window) { return app->findWindowsNamed ("Controllers").contains (window); };

    for (const auto& k : keys)
    {
        const auto* entry = AppCommands::find (k.command);
        const juce::String name (entry != nullptr ? entry->shortName : "Create New Plugin Snapshot");
        SCOPED_TRACE (name);
        ASSERT_NO_FATAL_FAILURE (playFromTheTop (listener));

        keyToMainWindow (xdotoolKey (k.key));
        const auto opened = waitForWindowWithTheKeys();
        if (opened == 0)
            ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("stop-all-keys-no-window.png"));

        ASSERT_NE (opened, 0ul) << "no window took the keys; the program's log: " << app->getDebugLog().loadFileAsString().getLastCharacters (1500);

        if (! shiftEscapeStops (listener))
            playedOn.add (name);

        EXPECT_EQ (windowWithTheKeys(), opened) << "the window did not stay with the keys";

        // A field of a chooser takes the first Escape as the end of its edit.
        for (int i = 0; i < 3 && windowWithTheKeys() == opened && ! controllers (opened); ++i)
        {
            pressKey ("Escape");
            ui::pumpUntil ([&] { return windowWithTheKeys() != opened; }, 5000);
        }

        ASSERT_TRUE (controllers (opened) || windowWithTheKeys() != opened) << "Escape did not close it";
    }

    EXPECT_TRUE (playedOn.isEmpty()) << "the show played on in: " << playedOn.joinIntoString (", ");
    EXPECT_TRUE (app->isRunning());
}

// Save As Template by its key while the show plays: the "New Template"
// window opens with the keys in its name field, so the name typed lands
// there; Shift+Escape stops the show and leaves the window; Save keeps the
// template under that name. Escape typed in the name closes the window.
TEST_F (StopAllKeysAppTest, TheNewTemplateWindowOpensWithTheKeysInItsName)
{
    const juce::String key ("ctrl + shift + F1");
    ASSERT_NO_FATAL_FAILURE (start ("new-template-keys", testplugins::describe (testplugins::Kind::gain), nullptr, { { AppCommands::saveAsTemplate, key } }));
    JackListener listener (jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();
    ASSERT_NO_FATAL_FAILURE (playFromTheTop (listener));

    keyToMainWindow (xdotoolKey (key));
    const auto opened = waitForWindowWithTheKeys();
    ASSERT_TRUE (opened != 0 && app->findWindowsNamed ("New Template").contains (opened)) << "the window did not take the keys";

    ui::runTool ({ "xdotool", "type", "--delay", "60", "Zed 1" });
    EXPECT_TRUE (shiftEscapeStops (listener)) << "the show played on";
    ASSERT_EQ (windowWithTheKeys(), opened) << "the window did not stay with the keys";

    // Save, at (50, height - 30) and 150 x 24 in the window.
    const auto frame = readWindowGeometry (opened);
    ui::clickAt (frame.x + 125, frame.y + frame.height - 18);
    const auto saved = app->getSettingsFolder().getChildFile ("Templates/Zed 1.RACK2");
    EXPECT_TRUE (ui::pumpUntil ([&] { return saved.existsAsFile(); }, 20000))
        << "no template by the typed name: " << app->getSettingsFolder().getChildFile ("Templates").findChildFiles (juce::File::findFiles, false).size();
    EXPECT_TRUE (app->findWindowsNamed ("New Template").isEmpty());

    // Opened again, one Escape from the name field closes it.
    keyToMainWindow (xdotoolKey (key));
    const auto again = waitForWindowWithTheKeys();
    ASSERT_TRUE (again != 0 && app->findWindowsNamed ("New Template").contains (again)) << "the window did not take the keys";
    pressKey ("Escape");
    EXPECT_TRUE (ui::pumpUntil ([&] { return app->findWindowsNamed ("New Template").isEmpty(); }, 30000)) << "Escape left it open for 30 s";
}
