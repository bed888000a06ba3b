#include "support/AppProcess.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// The built program started on a settings folder holding a file it cannot
// use: it tells the user which file, without a box that holds the keyboard,
// and keeps the file aside where no save of this run reaches it.
namespace
{
enum class Damage
{
    text,   // the file holds something the program cannot read
    folder, // a folder stands where a file belongs
    file,   // a file stands where a folder belongs
    link    // a symbolic link to nowhere stands where a file belongs
};

struct Case
{
    const char* name;  // below the settings folder
    Damage damage;
    const char* aside; // where it is kept
    const char* label; // the test's name
};

void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Each file in a start of the program of its own, side by side with the rest.
const Case cases[] = {
    { "settings.xml", Damage::folder, "settings.refused.xml", "SettingsAsAFolder" },
    { "settings.xml", Damage::text, "settings.refused.xml", "Settings" },
    { "KeyCommands.xml", Damage::text, "KeyCommands.refused.xml", "KeyCommands" },
    { "PluginsX64.xml", Damage::text, "PluginsX64.refused.xml", "PluginList" },
    { "HiddenPlugins.xml", Damage::text, "HiddenPlugins.refused.xml", "HiddenPlugins" },
    { "filterPresets.xml", Damage::text, "filterPresets.refused.xml", "FilterPresets" },
    { "RecentProjects.xml", Damage::text, "RecentProjects.refused.xml", "RecentProjects" },
    { "AudioMidiSettings.xml", Damage::text, "AudioMidiSettings.refused.xml", "AudioSettings" },
    { "DefaultMidiDeviceSetup.xml", Damage::text, "DefaultMidiDeviceSetup.refused.xml", "DefaultMidiSetup" },
    { "CrashLogs", Damage::file, "CrashLogs.refused", "CrashLogsAsAFile" },
    // Taken for another program's lock, it ended the program in silence.
    { "instance.lock", Damage::folder, "instance.refused.lock", "InstanceLockAsAFolder" },
    // Never moved aside, it left every later start without a lock.
    { "instance.lock", Damage::link, "instance.refused.lock", "InstanceLockAsADanglingLink" },
};

const juce::File nowhere ("/nonexistent/lockfile");

const juce::String damagedText ("<KEYMAPPINGS><MAPPING commandId=\"1\"");

void damage (const juce::File& target, Damage how)
{
    if (how == Damage::folder)
        ASSERT_TRUE (target.createDirectory() && target.getChildFile ("kept.txt").replaceWithText ("the user's"));
    else if (how == Damage::link)
        ASSERT_TRUE (nowhere.createSymbolicLink (target, false));
    else
        ASSERT_TRUE (target.replaceWithText (damagedText));
}

// The damaged thing, as it was, under its new name.
bool isKeptAside (const juce::File& aside, Damage how)
{
    if (how == Damage::folder)
        return aside.isDirectory() && aside.getChildFile ("kept.txt").loadFileAsString() == "the user's";

    if (how == Damage::link)
        return aside.isSymbolicLink() && aside.getLinkedTarget() == nowhere;

    return aside.existsAsFile() && aside.loadFileAsString() == damagedText;
}

class RefusedFilesAppTest : public AppProcessTestBase, public ::testing::WithParamInterface<Case>
{
};
} // namespace

// Each file: the notice names it while the main window keeps working (Ctrl+Q
// there quits cleanly); the file is kept aside before anything is written in
// its place, and the saves of the clean quit leave it alone.
TEST_P (RefusedFilesAppTest, EachRefusedSettingsFileIsToldOfAndKeptAside)
{
    const auto& c = GetParam();
    AppProcess app (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile ("refused-files", ""));
    const auto settings = app.getSettingsFolder();
    ASSERT_TRUE (settings.createDirectory());
    const auto target = settings.getChildFile (c.name);
    damage (target, c.damage);

    ASSERT_TRUE (app.start());
    const auto window = app.waitForWindow();
    ASSERT_NE (window, 0ul) << app.getOutput();

    const auto title = "Settings file refused: " + juce::String (c.name);
    EXPECT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed (title).size() == 1; }, 20000)) << app.getOutput();
    ASSERT_TRUE (app.waitForStartUp());
    EXPECT_TRUE (isKeptAside (settings.getChildFile (c.aside), c.damage));

    // The splash stands in front of everything for its first seconds.
    if (std::string (c.label) == cases[0].label && ui::pumpUntil ([&] { return app.findSplash() == 0; }, 15000))
    {
        EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("refused-settings-file.png")));
    }

    // The lock taken in place of a refused one keeps a second start out: it
    // hands its command line over and ends.
    if (juce::String (c.name) == "instance.lock")
    {
        AppProcess second (app.getHome());
        ASSERT_TRUE (second.start());
        EXPECT_EQ (second.waitForExit (10000), 0) << second.getOutput();
        EXPECT_TRUE (app.waitForLogLine ("Handed-over command line done"));
        EXPECT_TRUE (app.isRunning());
    }

    // Keys reach the main window while the notice stands.
    const auto geometry = readWindowGeometry (window);
    ui::runTool ({ "xdotool", "mousemove", juce::String (geometry.x + 200), juce::String (geometry.y + 200) });
    ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (window), "key", "--clearmodifiers", "ctrl+q" });
    EXPECT_EQ (app.waitForExit (15000), 0) << app.getOutput();

    EXPECT_TRUE (isKeptAside (settings.getChildFile (c.aside), c.damage));
    // The settings of this run were saved: the clean quit cleared its marker.
    EXPECT_TRUE (app.readSettings().containsKey ("APPRUNNING"));
    EXPECT_EQ (app.readSettings()["APPRUNNING"], "");

    if (c.damage == Damage::file)
    {
        EXPECT_TRUE (target.isDirectory());
    }
}

INSTANTIATE_TEST_SUITE_P (EachFile, RefusedFilesAppTest, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.label); });
