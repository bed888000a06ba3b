#pragma once

#include "support/JackServer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <sys/types.h>

// The built program started as a user starts it: on the suite's display, with
// the test's JACK server (a JackServer must exist), in a home folder of its
// own whose settings folder the test reads. The process is killed, if it
// still runs, when this goes. Its output goes to "output.log" in the home.
class AppProcess
{
public:
    // configHome is what XDG_CONFIG_HOME is set to: the home itself by
    // default, none when "unset", or any text (also a relative one).
    explicit AppProcess (const juce::File& home, const juce::String& configHome = "home");
    ~AppProcess();

    // Starts the program with these arguments in that working folder (the
    // home when none is given); false when it could not be started.
    bool start (const juce::StringArray& arguments = {}, const juce::File& workingFolder = {});

    bool isRunning();
    pid_t getPid() const noexcept { return pid; }

    // The X window id of its visible main window (not the splash screen nor
    // a dialog), or 0 when none showed within the limit (or the program ended).
    unsigned long waitForWindow (int limitMs = 20000);

    // Its visible windows with that title; its main windows (at most one
    // unless something went wrong), which the splash screen is not; and the
    // splash screen while it shows (0 otherwise).
    juce::Array<unsigned long> findWindowsNamed (const juce::String& title) const;
    juce::Array<unsigned long> findMainWindows() const;
    unsigned long findSplash() const;

    // The exit code once it has ended; -1 when it still runs after the limit,
    // -(signal) when a signal ended it.
    int waitForExit (int limitMs = 15000);

    void sendSignal (int signalNumber);

    // Kills it at once (SIGKILL) and waits for it to be gone.
    void killNow();

    const juce::File& getHome() const noexcept { return home; }

    // The program's settings folder (as the program computes it from the
    // environment given) and its "settings.xml" read as a property map.
    juce::File getSettingsFolder() const { return settingsFolder; }
    juce::StringPairArray readSettings() const;

    // Changes keys of "settings.xml" (written when it is missing) while the
    // program is not running; the other keys stay.
    bool changeSettings (const juce::StringPairArray& values) const;

    // Writes the program's list of known plug-ins ("PluginsX64.xml"), as a
    // scan would leave it, while the program is not running.
    bool writeKnownPlugins (const juce::Array<juce::PluginDescription>& plugins) const;

    // The program's debug log, and a wait until it holds the text.
    juce::File getDebugLog() const { return settingsFolder.getChildFile ("CrashLogs/debuglog.log"); }
    bool waitForLogLine (const juce::String& text, int limitMs = 15000) const;

    // Waits until this run (not one before it, whose lines a crash leaves in
    // the log) has logged the end of its start-up.
    bool waitForStartUp (int limitMs = 20000) const;

    // What the program printed so far, for failure messages.
    juce::String getOutput() const;

    static juce::File getExecutable();

private:
    juce::File home;
    juce::File settingsFolder;
    juce::String configHome;
    pid_t pid = -1;
    int exitStatus = 0;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE (AppProcess)
};

// Where an X window is on the screen and its size, as xwininfo reports it.
struct WindowGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
    juce::Rectangle<int> toRectangle() const { return { x, y, width, height }; }
};

WindowGeometry readWindowGeometry (unsigned long windowId);

// The program's main window on the suite's screen: its resizable border, and
// inside it the title bar, which holds the menu bar after the program's icon
// ("Project" is its first menu, at projectMenuX from the window's left edge).
constexpr int windowBorder = 4, titleBarHeight = 23, projectMenuX = 65;

// Tests of the built program: they skip without a display or when the
// program is not built, and run it on a private JACK server.
class AppProcessTestBase : public ::testing::Test
{
protected:
    // With `realtimeServer`, the JACK server runs real-time where the system
    // allows (JackServer), as scripts/run.sh starts it.
    explicit AppProcessTestBase (bool realtimeServer = false) : jack (realtimeServer) {}

    void SetUp() override;

    JackServer jack;
};
