#include "project/ProjectRig.h"
#include "project/LargeProjectFile.h"
#include "project/files/ProjectStream.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "storage/RegularFile.h"
#include "support/AppProcess.h"
#include "support/JackServer.h"
#include "support/ReadOnlyFolder.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The built program, started, quit and killed as a user or the system does it,
// each run in a home folder of its own on the suite's display and JACK server.
namespace
{
// The suite's screen (xvfb-run's 1280 × 1024) gives the main component 80 %
// of it; the window adds its resizable border and its title bar.
constexpr int contentWidth = 1024, contentHeight = 819;

// Fresh folders below the test's own temporary home.
juce::File makeFolder (const juce::String& name)
{
    return juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile (name, "");
}

juce::File getDebugLog (const AppProcess& app)
{
    return app.getSettingsFolder().getChildFile ("CrashLogs/debuglog.log");
}

// Waits until the program's debug log holds the text.
bool waitForLogLine (const AppProcess& app, const juce::String& text, int limitMs = 15000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (getDebugLog (app).loadFileAsString().contains (text))
            return true;

        juce::Thread::sleep (50);
    }

    return false;
}

// Writes a settings file before the program first starts. Loads ask no
// questions: the projects here are saved by a model without an audio device,
// whose buffer size the program would offer to take over.
void writeSettings (const AppProcess& app, const juce::StringPairArray& values)
{
    juce::XmlElement properties ("PROPERTIES");
    properties.createNewChildElement ("VALUE")->setAttribute ("name", "silentProjectLoad");
    properties.getChildElement (0)->setAttribute ("val", "1");

    for (const auto& key : values.getAllKeys())
    {
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", key);
        value->setAttribute ("val", values[key]);
    }

    const auto file = app.getSettingsFolder().getChildFile ("settings.xml");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (properties.writeTo (file));
}

void writeRecentProjects (const AppProcess& app, const juce::File& project)
{
    juce::XmlElement recent ("RecentProjectsTree");
    recent.createNewChildElement ("ProjectFile")->setAttribute ("file", project.getFullPathName());
    const auto file = app.getSettingsFolder().getChildFile ("RecentProjects.xml");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (recent.writeTo (file));
}

// A project with two global snapshots, saved by the model as the program
// would save it.
juce::File makeProjectWithSnapshots (const juce::File& file)
{
    projecttest::ProjectRig rig;
    rig.data->createGlobalSnapshotList (nullptr);
    rig.data->getGlobalSnapshotList()->createSnapshotWithDialog ("Verse");
    rig.data->getGlobalSnapshotList()->createSnapshotWithDialog ("Chorus");
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (rig.project().doSaveProject (file, false, false));
    return file;
}

int countOccurrences (const juce::String& text, const juce::String& part)
{
    int count = 0;

    for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
        ++count;

    return count;
}

// The crash report after a killed run asks nothing (its own tests answer it).
juce::StringPairArray withoutCrashQuestion()
{
    juce::StringPairArray values;
    values.set ("AskForCrashInfo", "0");
    return values;
}

// Hands the text to the running program on its socket, as a second start
// would, without starting one.
void sendOnHandOverSocket (const AppProcess& app, const std::string& text)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto socketFile = app.getSettingsFolder().getChildFile ("instance.sock");
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    const auto handle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ (::connect (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0) << std::strerror (errno);
    EXPECT_EQ (::send (handle, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t) text.size());
    ::close (handle);
}

// Runs a tool to its end; true when it ended with exit code 0.
bool runsCleanly (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    return tool.start (command, 0) && tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0;
}

// A key pressed over the program's window, with the X focus given to it.
void keyTo (unsigned long window, const juce::String& key)
{
    const auto geometry = readWindowGeometry (window);
    ui::runTool ({ "xdotool", "mousemove", juce::String (geometry.x + 200), juce::String (geometry.y + 200) });
    ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (window), "key", "--clearmodifiers", key });
}

const juce::String saveQuestion ("Save Project\\?"); // a pattern: the title ends in a question mark

// Answers the program's question with that title by a key of its box ("y",
// "n", Escape for Cancel) once it shows; false when none came.
bool answer (const AppProcess& app, const juce::String& title, const juce::String& key)
{
    unsigned long question = 0;

    if (! ui::pumpUntil ([&] { return (question = app.findWindowsNamed (title).getFirst()) != 0; }, 20000))
        return false;

    ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (question), "key", key });
    return true;
}

// The user's key for adding a view set, a change of the show that asks
// nothing (its default key is taken by another command), written before the
// program starts.
constexpr auto viewSetKey = "F10";

bool mapTheViewSetKey (const AppProcess& app)
{
    return app.getSettingsFolder().getChildFile ("KeyCommands.xml").replaceWithText (
        "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=\"1001650\" key=\"" + juce::String (viewSetKey) + "\"/></KEYMAPPINGS>");
}

// Changes the open show by the view set key. True once the program has
// handled the key: a box opened by a key pressed after it (and closed again)
// shows only then.
bool changeTheShow (const AppProcess& app, unsigned long window)
{
    keyTo (window, viewSetKey);
    keyTo (window, "ctrl+g");
    return answer (app, "New Global Snapshot", "Escape")
           && ui::pumpUntil ([&] { return app.findWindowsNamed ("New Global Snapshot").isEmpty(); }, 20000);
}

class AppProcessTest : public AppProcessTestBase
{
protected:
    // The window, once the program has shown it; fails the test otherwise.
    unsigned long startAndWait (AppProcess& app, const juce::StringArray& arguments = {}, const juce::File& folder = {})
    {
        EXPECT_TRUE (app.start (arguments, folder));
        const auto window = app.waitForWindow();
        EXPECT_NE (window, 0ul) << app.getOutput();
        return window;
    }
};
} // namespace

// A first start writes the version and the clean-run marker, and shows the
// window centred with the main component at 80 % of the screen. The settings
// folder follows $XDG_CONFIG_HOME when it is an absolute path.
TEST_F (AppProcessTest, FirstStartMarksTheRunAndCentresTheWindow)
{
    struct Case
    {
        const char* configHome;
        const char* settingsBelowHome;
    };

    const auto home = makeFolder ("first-start");
    const Case cases[] = { { "absolute", "xdg/halvorn/Kestrum 2" },
                           { "unset", ".config/halvorn/Kestrum 2" },
                           { "relative/xdg", ".config/halvorn/Kestrum 2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.configHome);
        const auto caseHome = home.getChildFile (c.configHome).getChildFile ("home");
        const auto configHome = juce::String (c.configHome) == "absolute" ? caseHome.getChildFile ("xdg").getFullPathName()
                                                                             : juce::String (c.configHome);
        AppProcess app (caseHome, configHome);
        ASSERT_EQ (app.getSettingsFolder(), caseHome.getChildFile (c.settingsBelowHome));

        const auto window = startAndWait (app);
        ASSERT_NE (window, 0ul);

        const auto values = app.readSettings();
        EXPECT_EQ (values["AppVerionNumber"], "52");
        EXPECT_EQ (values["APPRUNNING"], "1");
        EXPECT_EQ (values["CrashCounter"], "");
        EXPECT_TRUE (getDebugLog (app).existsAsFile());

        const auto geometry = readWindowGeometry (window);
        EXPECT_EQ (geometry.width, contentWidth + 2 * windowBorder);
        EXPECT_EQ (geometry.height, contentHeight + titleBarHeight + 2 * windowBorder);
        EXPECT_EQ (geometry.x, (1280 - geometry.width) / 2);
        EXPECT_EQ (geometry.y, (1024 - geometry.height) / 2);
    }
}

// A project named on the command line opens; a named file that does not exist
// opens nothing, not even the most recent project; an empty command line opens
// the most recent project when the settings ask for it and its file is there,
// and when its file has gone a notice says which show was not reopened and why.
TEST_F (AppProcessTest, CommandLineOpensTheNamedOrTheRecentProject)
{
    const auto folder = makeFolder ("command-line");
    const auto show = makeProjectWithSnapshots (folder.getChildFile ("shows/My Show.rack2"));

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        bool openOnStartup;
        juce::File recent;
        bool opens;
    };

    const Case cases[] = {
        { "named", { show.getFullPathName() }, false, {}, true },
        { "missing", { folder.getChildFile ("shows/Gone Show.rack2").getFullPathName() }, true, show, false },
        { "empty, recent", {}, true, show, true },
        { "empty, recent gone", {}, true, folder.getChildFile ("shows/Old.rack2"), false },
        { "empty, not asked", {}, false, show, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AppProcess app (folder.getChildFile (juce::String (c.name).removeCharacters (" ,")));
        writeSettings (app, [&] { juce::StringPairArray v; v.set ("OpenProjectOnStartup", c.openOnStartup ? "1" : "0"); return v; }());

        if (c.recent != juce::File())
            writeRecentProjects (app, c.recent);

        ASSERT_NE (startAndWait (app, c.arguments), 0ul);
        ASSERT_TRUE (waitForLogLine (app, "Start-up complete")) << app.getOutput();

        const auto log = getDebugLog (app).loadFileAsString();
        EXPECT_EQ (log.contains ("loadProject - done"), c.opens) << log;

        if (juce::String (c.name) == "empty, recent gone")
        {
            EXPECT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed ("Project not reopened").size() == 1; }, 20000));
            EXPECT_TRUE (log.contains ("The last project, " + c.recent.getFullPathName() + ", was not reopened: the file is not there"))
                << log;
        }

        if (c.opens)
        {
            EXPECT_EQ (juce::XmlDocument::parse (app.getSettingsFolder().getChildFile ("RecentProjects.xml"))
                           ->getChildByName ("ProjectFile")->getStringAttribute ("file"),
                       show.getFullPathName());
            EXPECT_FALSE (app.getSettingsFolder().getChildFile ("ProjectLoad.xml").exists());
        }

        if (juce::String (c.name) == "named")
        {
            ui::pumpMessages (300);
            EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("app-started.png")));
        }
    }
}

// With the last project to reopen at start, a recent-projects file the program
// cannot read is told of and kept aside as every settings file is, and the
// notice says which show was not reopened when the damaged text still names
// it; nothing opens from a list that did not read whole. A named pipe in its
// place held the start on the splash screen for good.
TEST_F (AppProcessTest, ADamagedRecentListIsToldAndKeptAsideNamingTheShowNotReopened)
{
    const auto folder = makeFolder ("damaged-recent");
    const auto show = makeProjectWithSnapshots (folder.getChildFile ("shows/Last Show.rack2"));
    juce::XmlElement whole ("RecentProjectsTree");
    whole.createNewChildElement ("ProjectFile")->setAttribute ("file", show.getFullPathName());
    whole.createNewChildElement ("ProjectFile")->setAttribute ("file", folder.getChildFile ("shows/Older.rack2").getFullPathName());
    const auto text = whole.toString();

    struct Case
    {
        const char* name;
        juce::String text; // none: a named pipe
        bool named;
    };

    const Case cases[] = {
        { "cut", text.substring (0, text.indexOf ("Older")), true },
        { "garbage", "\x01\x02<<<RecentProjectsTree file=", false },
        { "pipe", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AppProcess app (folder.getChildFile (c.name));
        writeSettings (app, [] { juce::StringPairArray v; v.set ("OpenProjectOnStartup", "1"); return v; }());
        const auto recent = app.getSettingsFolder().getChildFile ("RecentProjects.xml");

        if (c.text.isEmpty())
            ASSERT_EQ (::mkfifo (recent.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (recent.replaceWithText (c.text));

        ASSERT_NE (startAndWait (app), 0ul);
        ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
        EXPECT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed ("Settings file refused: RecentProjects.xml").size() == 1; }, 20000));

        const auto log = getDebugLog (app).loadFileAsString();
        const auto line = log.fromFirstOccurrenceOf ("RecentProjects.xml refused: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_TRUE (line.contains ("was not reopened")) << log;
        EXPECT_EQ (line.contains (show.getFullPathName()), c.named) << line;
        EXPECT_FALSE (log.contains ("loadProject")) << log;
        const auto aside = app.getSettingsFolder().getChildFile ("RecentProjects.refused.xml");

        if (c.text.isEmpty())
        {
            EXPECT_TRUE (aside.exists() && ! RegularFile::isRegular (aside));
        }
        else
        {
            EXPECT_EQ (aside.loadFileAsString(), c.text);
        }
    }
}

// Every way to quit ends the program cleanly: exit code 0, the clean-run
// marker cleared, the audio settings written and the debug log gone. The
// close button also stores where the window was.
TEST_F (AppProcessTest, EveryWayToQuitEndsCleanly)
{
    enum class Way
    {
        closeButton,
        ctrlQ,
        sigint,
        sigterm
    };

    const std::pair<Way, const char*> ways[] = {
        { Way::closeButton, "close button" }, { Way::ctrlQ, "Ctrl+Q" }, { Way::sigint, "SIGINT" }, { Way::sigterm, "SIGTERM" }
    };

    const auto folder = makeFolder ("quit");

    for (const auto& [way, name] : ways)
    {
        SCOPED_TRACE (name);
        AppProcess app (folder.getChildFile (juce::String (name).removeCharacters (" +")));
        const auto window = startAndWait (app);
        ASSERT_NE (window, 0ul);
        ASSERT_TRUE (waitForLogLine (app, "Start-up complete"));

        const auto geometry = readWindowGeometry (window);

        switch (way)
        {
            case Way::closeButton:
                ui::clickAt (geometry.x + geometry.width - windowBorder - 15, geometry.y + windowBorder + titleBarHeight / 2);
                break;
            case Way::ctrlQ:
                ui::runTool ({ "xdotool", "mousemove", juce::String (geometry.x + 200), juce::String (geometry.y + 200) });
                ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (window), "key", "--clearmodifiers", "ctrl+q" });
                break;
            case Way::sigint: app.sendSignal (SIGINT); break;
            case Way::sigterm: app.sendSignal (SIGTERM); break;
        }

        EXPECT_EQ (app.waitForExit (15000), 0) << app.getOutput();

        const auto values = app.readSettings();
        EXPECT_TRUE (values.containsKey ("APPRUNNING"));
        EXPECT_EQ (values["APPRUNNING"], "");
        EXPECT_TRUE (app.getSettingsFolder().getChildFile ("AudioMidiSettings.xml").existsAsFile());
        EXPECT_FALSE (getDebugLog (app).exists());

        if (way == Way::closeButton)
        {
            EXPECT_EQ (values["MainWindowFullScreen"], "0");
            EXPECT_EQ (values["MainWindowStateString"].upToFirstOccurrenceOf (" frame", false, false),
                       juce::String (geometry.x) + " " + juce::String (geometry.y) + " " + juce::String (geometry.width) + " "
                           + juce::String (geometry.height));
        }
    }
}

// A saved show open, its JACK server stopped under the program and started
// again: a SIGTERM (a system shutdown) then ends the program as for an
// untouched show. It sat on a "Save Project?" box instead.
TEST_F (AppProcessTest, ASigtermAfterTheDeviceWentAndCameBackAsksNothing)
{
    const auto folder = makeFolder ("device-back-sigterm");
    const auto show = makeProjectWithSnapshots (folder.getChildFile ("Show.rack2"));
    AppProcess app (folder.getChildFile ("home"));
    writeSettings (app, {});
    ASSERT_NE (startAndWait (app, { show.getFullPathName() }), 0ul);
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
    ASSERT_TRUE (waitForLogLine (app, "loadProject - done"));

    jack.stopForAWhile();
    ASSERT_TRUE (waitForLogLine (app, "Audio device lost"));
    ASSERT_TRUE (jack.startAgain()) << jack.getProblem();
    ASSERT_TRUE (waitForLogLine (app, "Audio device back", 20000));

    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit (15000), 0) << "held by a question";
    EXPECT_EQ (app.readSettings()["APPRUNNING"], "");
}

// SIGTERM as soon as the program's first window shows, while the main
// window is still being built: the quit is the program's own, so it ends with
// code 0 and its clean-run marker cleared, and the next start reports no
// crash (its start-up would wait on the crash report's box otherwise).
TEST_F (AppProcessTest, ASigtermDuringStartUpEndsTheRunCleanly)
{
    AppProcess app (makeFolder ("start-up-sigterm"));
    ASSERT_TRUE (app.start());
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! app.findWindowsNamed ("Kestrum").isEmpty() || ! app.isRunning(); }, 20000));
    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit (15000), 0) << app.getOutput();

    const auto values = app.readSettings();
    EXPECT_TRUE (values.containsKey ("APPRUNNING"));
    EXPECT_EQ (values["APPRUNNING"], "");

    ASSERT_NE (startAndWait (app), 0ul);
    EXPECT_TRUE (app.waitForStartUp()) << "held by the crash report";
    EXPECT_EQ (app.readSettings()["CrashCounter"], "");
    EXPECT_TRUE (app.findWindowsNamed ("Crash Report").isEmpty());
}

// SIGHUP (the terminal the program was started from closed, an SSH session
// dropped) quits as SIGTERM does: the changed show asks to be saved and is
// saved, the program ends with code 0 and its clean-run marker cleared, and
// the next start reports no crash. It ended the process at once (code 129),
// the changes lost and the run counted as a crash.
TEST_F (AppProcessTest, ASighupQuitsAsASigtermDoes)
{
    const auto folder = makeFolder ("sighup");
    const auto show = makeProjectWithSnapshots (folder.getChildFile ("Show.rack2"));
    juce::MemoryBlock savedBefore, savedAfter;
    ASSERT_TRUE (show.loadFileAsData (savedBefore));
    AppProcess app (folder.getChildFile ("home"));
    writeSettings (app, {});
    ASSERT_TRUE (mapTheViewSetKey (app));
    const auto window = startAndWait (app, { show.getFullPathName() });
    ASSERT_NE (window, 0ul);
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
    ASSERT_TRUE (waitForLogLine (app, "loadProject - done"));

    ASSERT_TRUE (changeTheShow (app, window));
    app.sendSignal (SIGHUP);
    EXPECT_TRUE (answer (app, saveQuestion, "y")) << "no save question came; the program " << (app.isRunning() ? "runs" : "ended");
    EXPECT_EQ (app.waitForExit (15000), 0) << app.getOutput();
    EXPECT_TRUE (show.loadFileAsData (savedAfter));
    EXPECT_NE (savedAfter, savedBefore) << "the change was not saved";

    const auto values = app.readSettings();
    EXPECT_TRUE (values.containsKey ("APPRUNNING"));
    EXPECT_EQ (values["APPRUNNING"], "");
    EXPECT_FALSE (getDebugLog (app).exists());

    ASSERT_NE (startAndWait (app), 0ul);
    EXPECT_TRUE (app.waitForStartUp()) << "held by the crash report";
    EXPECT_EQ (app.readSettings()["CrashCounter"], "");
    EXPECT_TRUE (app.findWindowsNamed ("Crash Report").isEmpty());
}

// The JACK server stops answering under the running program (stopped, not
// ended: hung, or held in a debugger): a SIGTERM still ends the program, with
// code 0 and its clean-run marker cleared, once the device has had a few
// seconds to close. Its close waited in the client library for good.
TEST_F (AppProcessTest, AQuitEndsThoughTheJackServerNoLongerAnswers)
{
    AppProcess app (makeFolder ("server-stopped"));
    ASSERT_NE (startAndWait (app), 0ul);
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
    const auto output = jack.getClientName() + ":out_1";
    ASSERT_TRUE (ui::pumpUntil ([&] { return jack.listPorts().contains (output); }, 20000))
        << "the device did not open: " << jack.listPorts().joinIntoString (", ");

    const auto server = jack.getPid();
    ASSERT_GT (server, 0);
    ASSERT_EQ (::kill (server, SIGSTOP), 0);
    const auto ended = [&]
    {
        app.sendSignal (SIGTERM);
        const auto code = app.waitForExit (30000);
        ::kill (server, SIGCONT);
        return code;
    }();

    EXPECT_EQ (ended, 0) << "still running 30 s after SIGTERM\n" << app.getOutput();
    EXPECT_TRUE (app.getOutput().contains ("The audio device did not close")) << app.getOutput();
    const auto values = app.readSettings();
    EXPECT_TRUE (values.containsKey ("APPRUNNING"));
    EXPECT_EQ (values["APPRUNNING"], "");
    EXPECT_FALSE (getDebugLog (app).exists());
}

// The test's JACK server stopped (SIGSTOP) as a server that no longer
// answers, hung or held in a debugger, until resume() or at the latest until
// this goes, whatever way the test ends: a stopped server left behind would
// hold every later client of it.
class StoppedServer
{
public:
    explicit StoppedServer (pid_t server) : pid (server)
    {
        if (pid <= 0 || ::kill (pid, SIGSTOP) != 0)
            return;

        // Stopped once the system says so, not when the signal is sent.
        const auto statFile = juce::File ("/proc/" + juce::String ((int) pid) + "/stat");
        stopped = ui::pumpUntil ([&] { return statFile.loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().startsWith ("T"); },
                                 5000);
    }

    ~StoppedServer() { resume(); }

    bool isStopped() const noexcept { return stopped; }

    void resume()
    {
        if (pid > 0)
            ::kill (pid, SIGCONT);

        pid = -1;
        stopped = false;
    }

private:
    pid_t pid;
    bool stopped = false;
};

const juce::String unansweredNotice (".*JACK server not answering.*"); // a pattern: the notice window's title lists every notice

// The program started as a show computer boots, its JACK server stopped
// (hung) before it: the main window comes within seconds, with the show the
// command line names and a notice that the server does not answer, and the
// server is taken, the notice gone, once it goes on. It stayed at its splash
// screen for as long as the server was stopped, waiting in the device scan.
TEST_F (AppProcessTest, AStartOnAStoppedJackServerShowsTheWindowAndTakesTheServerOnceItAnswers)
{
    const auto folder = makeFolder ("start-server-stopped");
    const auto show = makeProjectWithSnapshots (folder.getChildFile ("Show.rack2"));
    AppProcess app (folder.getChildFile ("home"));
    writeSettings (app, {});
    const auto output = jack.getClientName() + ":out_1";

    // The first start keeps the device it opened by itself, and the show is
    // saved with its outputs: the next start asks for both.
    juce::MemoryBlock savedBefore, savedAfter;
    ASSERT_TRUE (show.loadFileAsData (savedBefore));
    const auto window = startAndWait (app, { show.getFullPathName() });
    ASSERT_NE (window, 0ul);
    ASSERT_TRUE (waitForLogLine (app, "loadProject - done"));
    ASSERT_TRUE (ui::pumpUntil ([&] { return jack.listPorts().contains (output); }, 20000))
        << "the device did not open: " << jack.listPorts().joinIntoString (", ");
    keyTo (window, "ctrl+s");
    ASSERT_TRUE (ui::pumpUntil ([&] { return show.loadFileAsData (savedAfter) && savedAfter != savedBefore; }, 10000)) << "not saved";
    app.sendSignal (SIGTERM);
    ASSERT_EQ (app.waitForExit (15000), 0) << app.getOutput();

    StoppedServer stopped (jack.getPid());
    ASSERT_TRUE (stopped.isStopped());
    ASSERT_TRUE (app.start ({ show.getFullPathName() }));
    EXPECT_NE (app.waitForWindow (25000), 0ul) << "no main window 25 s after the start: "
                                               << (app.findSplash() != 0 ? "only the splash screen shows" : "nothing shows");
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
    EXPECT_TRUE (waitForLogLine (app, "loadProject - done", 10000));
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! app.findWindowsNamed (unansweredNotice).isEmpty(); }, 10000))
        << "no notice of the server";

    stopped.resume();
    EXPECT_TRUE (waitForLogLine (app, "Audio device back", 20000));
    EXPECT_TRUE (ui::pumpUntil ([&] { return jack.listPorts().contains (output); }, 20000))
        << "the server answers again but was not taken; the program said:\n"
        << app.getDebugLog().loadFileAsString().getLastCharacters (2000);
    EXPECT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed (unansweredNotice).isEmpty(); }, 10000))
        << "the notice still stands";

    // Nothing of the show changed: the quit asks nothing.
    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit (15000), 0) << app.getOutput() << app.getDebugLog().loadFileAsString().getLastCharacters (2000);
    EXPECT_EQ (app.readSettings()["APPRUNNING"], "");
}

// A SIGTERM while the start waits on a stopped JACK server (a system shut
// down before its server woke up) ends the program within seconds, with code
// 0 and its clean-run marker cleared. It ran on until the server went on.
TEST_F (AppProcessTest, ASigtermWhileTheStartWaitsOnAStoppedJackServerEndsTheRunCleanly)
{
    AppProcess app (makeFolder ("start-server-stopped-sigterm"));
    StoppedServer stopped (jack.getPid());
    ASSERT_TRUE (stopped.isStopped());
    ASSERT_TRUE (app.start());
    ASSERT_TRUE (ui::pumpUntil ([&] { return app.findSplash() != 0 || ! app.isRunning(); }, 20000));
    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit (15000), 0) << "still running 15 s after SIGTERM\n" << app.getOutput();
    stopped.resume();

    const auto values = app.readSettings();
    EXPECT_TRUE (values.containsKey ("APPRUNNING"));
    EXPECT_EQ (values["APPRUNNING"], "");
    EXPECT_FALSE (getDebugLog (app).exists());
}

// The device the program opened by itself on a first start (nothing chosen,
// the JACK server running) is the one it stands by: ended by SIGTERM and
// started again 5 s before the server, the program takes the server within
// 15 s of its start, its ports there for other programs.
TEST_F (AppProcessTest, TheDeviceOpenedByItselfIsTakenWhenItsServerStartsAfterTheProgram)
{
    AppProcess app (makeFolder ("late-server"));
    const auto output = jack.getClientName() + ":out_1";
    const auto hasPorts = [&] (int limitMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

        while (juce::Time::getMillisecondCounter() < end)
        {
            if (jack.listPorts().contains (output))
                return true;

            juce::Thread::sleep (100);
        }

        return false;
    };

    ASSERT_NE (startAndWait (app), 0ul);
    ASSERT_TRUE (hasPorts (20000)) << "no ports with the server running: " << jack.listPorts().joinIntoString (", ");
    app.sendSignal (SIGTERM);
    ASSERT_EQ (app.waitForExit (15000), 0) << app.getOutput();

    jack.stopForAWhile();
    ASSERT_NE (startAndWait (app), 0ul);
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
    // The show computer's server comes 5 s after the program.
    juce::Thread::sleep (5000);
    ASSERT_TRUE (jack.startAgain()) << jack.getProblem();
    EXPECT_TRUE (hasPorts (15000)) << "no ports 15 s after the server started; the program said:\n"
                                   << app.getDebugLog().loadFileAsString().getLastCharacters (2000);
    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit (15000), 0) << app.getOutput();
}

// A killed program leaves its traces: the next start counts the crash and cuts
// the old debug log to its last 128 KB before its own start block.
TEST_F (AppProcessTest, AKilledRunIsCountedAndItsLogKept)
{
    AppProcess app (makeFolder ("killed"));
    ASSERT_NE (startAndWait (app), 0ul);
    ASSERT_TRUE (waitForLogLine (app, "Start-up complete"));

    // More than is kept, in lines of 100 bytes.
    {
        juce::FileOutputStream log (getDebugLog (app));
        ASSERT_TRUE (log.openedOk());

        for (int line = 0; line < 2000; ++line)
            log << juce::String (line).paddedLeft ('0', 8) << juce::String::repeatedString ("x", 91) << "\n";
    }

    const auto before = getDebugLog (app).loadFileAsString();
    ASSERT_GT (before.getNumBytesAsUTF8(), 131072u);

    app.killNow();
    EXPECT_EQ (app.readSettings()["APPRUNNING"], "1");
    ASSERT_TRUE (app.changeSettings (withoutCrashQuestion()));

    ASSERT_NE (startAndWait (app), 0ul);
    ASSERT_TRUE (app.waitForStartUp());
    EXPECT_EQ (app.readSettings()["CrashCounter"], "1");

    const auto after = getDebugLog (app).loadFileAsString();
    const auto blockStart = after.indexOf ("\r\n**********");
    ASSERT_GT (blockStart, 0) << "no start block";
    EXPECT_TRUE (after.substring (blockStart).contains ("DebugLog"));

    const auto kept = after.substring (0, blockStart);
    EXPECT_LE (kept.getNumBytesAsUTF8(), 131072u);
    EXPECT_GT (kept.getNumBytesAsUTF8(), 131072u - 100u);
    EXPECT_TRUE (before.endsWith (kept));
}

// Killed while a plug-in hangs in the start-up load: the next start does not
// reopen the project that may have brought it down.
TEST_F (AppProcessTest, AKillDuringALoadStopsTheReopening)
{
    const auto folder = makeFolder ("hanging-load");
    AppProcess app (folder.getChildFile ("home"));
    const auto show = folder.getChildFile ("Hanging.rack2");

    {
        projecttest::ProjectRig rig;
        rig.addFreeGain();
        ASSERT_TRUE (rig.project().doSaveProject (show, false, false));
    }

    // The hanger's entry in the project and in the program's list of known
    // plug-ins.
    const auto hanger = testplugins::describeWithoutScanning (testplugins::Kind::hanger);
    {
        juce::String error;
        auto root = ProjectStream::read (show, error);
        ASSERT_TRUE (root.isValid()) << error;
        auto entry = root.getChildWithName ("Plugins").getChild (0);
        entry.setProperty ("pluginTypeId", hanger.createIdentifierString(), nullptr);
        entry.setProperty ("pluginTypeName", hanger.name, nullptr);
        ASSERT_TRUE (SafeValueTreeFile::write (root, show, error)) << error;
        ASSERT_TRUE (app.writeKnownPlugins ({ hanger }));
    }

    writeSettings (app, [] { juce::StringPairArray v; v.set ("OpenProjectOnStartup", "1"); return v; }());
    writeRecentProjects (app, show);

    ASSERT_NE (startAndWait (app, { show.getFullPathName() }), 0ul);
    const auto stepFile = app.getSettingsFolder().getChildFile ("ProjectLoad.xml");
    ASSERT_TRUE (ui::pumpUntil ([&] { return stepFile.loadFileAsString().contains ("plugin Kestrum Test Hanger"); }, 15000))
        << getDebugLog (app).loadFileAsString();
    ASSERT_EQ (app.readSettings()["PROJECTLOADING"], "1");
    app.killNow();
    ASSERT_TRUE (app.changeSettings (withoutCrashQuestion()));

    ASSERT_NE (startAndWait (app), 0ul);
    ASSERT_TRUE (app.waitForStartUp());

    const auto values = app.readSettings();
    EXPECT_TRUE (values.containsKey ("OpenProjectOnStartup"));
    EXPECT_EQ (values["OpenProjectOnStartup"], "");
    EXPECT_EQ (values["CrashCounter"], "1");
    const auto thisRun = getDebugLog (app).loadFileAsString().fromLastOccurrenceOf ("DebugLog", false, false);
    EXPECT_FALSE (thisRun.contains ("loadProject"));

    // Which show was not reopened, and why, is told.
    EXPECT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed ("Project not reopened").size() == 1; }, 20000));
    EXPECT_TRUE (thisRun.contains ("The last project, " + show.getFullPathName() + ", was not reopened: the program ended while it was loading it"))
        << thisRun;
}

// The most recent project, opened at start, is a file of 944 MB whose first
// section holds 900 MB of zeros and whose second section is damaged. It took
// 22 s to refuse and 2.9 GB of memory; now the program reads next to none of
// it and holds none of it, and starts with an empty project.
TEST_F (AppProcessTest, ALargeDamagedRecentProjectIsRefusedAtStartWithoutReadingIt)
{
    const auto folder = makeFolder ("large-damaged");
    AppProcess app (folder.getChildFile ("home"));
    const auto zeroBytes = (juce::int64) 900 * 1024 * 1024;
    const auto damaged = projecttest::makeProjectWithLargeSection (folder.getChildFile ("Damaged.rack2"), zeroBytes, "");
    writeSettings (app, [] { juce::StringPairArray v; v.set ("OpenProjectOnStartup", "1"); return v; }());
    writeRecentProjects (app, damaged);

    ASSERT_NE (startAndWait (app), 0ul);
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
    const juce::String pid ((int) app.getPid());
    const auto read = projecttest::bytesRead (pid), peak = projecttest::peakMemory (pid);

    EXPECT_TRUE (getDebugLog (app).loadFileAsString().contains ("Can't load project: " + damaged.getFullPathName()));
    EXPECT_FALSE (getDebugLog (app).loadFileAsString().contains ("loadProject - done"));
    EXPECT_GT (read, 0);
    EXPECT_LT (read, 16 * 1024 * 1024) << "the whole start-up, the program's own files included";
    EXPECT_GT (peak, 0);
    EXPECT_LT (peak, 400 * 1024 * 1024) << "the whole start-up";
}

// Hands the file to the running program by a second start, and waits until
// the program is done with it: what that cost the program.
struct HandOverCost
{
    double seconds = 0;
    juce::int64 bytesRead = 0, peakMemory = 0, heldBefore = 0;
};

HandOverCost handOver (const AppProcess& app, const juce::File& file)
{
    const juce::String pid ((int) app.getPid());
    const auto handOvers = [&] { return countOccurrences (getDebugLog (app).loadFileAsString(), "Handed-over command line done"); };
    const auto handedOver = handOvers();
    projecttest::resetPeakMemory (pid);
    HandOverCost cost;
    cost.heldBefore = projecttest::memoryNow (pid);
    const auto readBefore = projecttest::bytesRead (pid);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    AppProcess second (app.getHome());
    EXPECT_TRUE (second.start ({ file.getFullPathName() }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return handOvers() > handedOver; }, 300000)) << "the program never finished";
    cost.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    EXPECT_EQ (second.waitForExit (10000), 0) << second.getOutput();
    cost.bytesRead = projecttest::bytesRead (pid) - readBefore;
    cost.peakMemory = projecttest::peakMemory (pid);
    return cost;
}

// Projects of ten million empty trees in their wire view section (40 MB),
// damaged after them or sound, handed to the running program. Read a few
// bytes at a time, the damaged one held the program for 50 s and the sound
// one for two minutes and 2.2 GB; now either is refused within a second,
// having read at most the file once and holding none of it.
TEST_F (AppProcessTest, AProjectOfManySmallTreesIsRefusedQuicklyWithoutItsMemory)
{
    const auto folder = makeFolder ("many-trees");
    AppProcess app (folder.getChildFile ("home"));
    writeSettings (app, {});
    ASSERT_NE (startAndWait (app), 0ul);
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();

    const struct
    {
        const char* name;
        const char* nextSection;
        double seconds;
        juce::int64 memory; // the program's own, at its peak
    } cases[] = {
        { "Damaged.rack2", "", 10.0, (juce::int64) 600 * 1024 * 1024 },
        { "Sound.rack2", "uiComp", 20.0, (juce::int64) 1536 * 1024 * 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = projecttest::makeProjectWithManyTrees (folder.getChildFile (c.name), 10 * 1000 * 1000, "x", c.nextSection);
        const auto cost = handOver (app, file);

        EXPECT_LT (cost.seconds, c.seconds);
        EXPECT_LT (cost.bytesRead, file.getSize() + 16 * 1024 * 1024);
        EXPECT_LT (cost.peakMemory, c.memory);
        EXPECT_TRUE (getDebugLog (app).loadFileAsString().contains ("Can't load project: " + file.getFullPathName()));
        EXPECT_TRUE (app.isRunning());
        file.deleteFile();
    }
}

// A sound project whose wire view section holds a value of 200 MiB, handed
// to the running program: the section, kept for the next save, was copied
// out of the loaded tree and the value held twice (408 MB). Now it is held
// once.
TEST_F (AppProcessTest, ALargeValueInTheWireViewSectionIsHeldOnce)
{
    const auto folder = makeFolder ("large-wire-view");
    AppProcess app (folder.getChildFile ("home"));
    writeSettings (app, {});
    ASSERT_NE (startAndWait (app), 0ul);
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();

    const auto valueBytes = (juce::int64) 200 * 1024 * 1024;
    const auto file = projecttest::makeProjectWithLargeSection (folder.getChildFile ("Wires.rack2"), valueBytes, "uiComp", "WireView");
    const auto cost = handOver (app, file);

    EXPECT_TRUE (getDebugLog (app).loadFileAsString().contains ("loadProject - done"));
    EXPECT_LT (cost.seconds, 20.0);
    EXPECT_LT (cost.bytesRead, file.getSize() + 16 * 1024 * 1024);
    EXPECT_GT (cost.peakMemory - cost.heldBefore, valueBytes * 9 / 10) << "the value is held";
    EXPECT_LT (cost.peakMemory - cost.heldBefore, valueBytes + 96 * 1024 * 1024);
    file.deleteFile();
}

// A second program hands its command line to the running one and ends: a
// relative path from its own working folder opens there, and the second one
// touches none of the first one's files. With "AllowMulitpleInstances" both run.
TEST_F (AppProcessTest, ASecondInstanceHandsOverItsCommandLine)
{
    const auto folder = makeFolder ("instances");
    const auto show = makeProjectWithSnapshots (folder.getChildFile ("shows/My Show.rack2"));
    const auto home = folder.getChildFile ("home");

    {
        AppProcess first (home), second (home);
        writeSettings (first, {});
        ASSERT_NE (startAndWait (first), 0ul);
        ASSERT_TRUE (waitForLogLine (first, "Start-up complete"));

        ASSERT_TRUE (second.start ({ "My Show.rack2" }, show.getParentDirectory()));
        EXPECT_EQ (second.waitForExit (10000), 0) << second.getOutput();

        EXPECT_TRUE (waitForLogLine (first, "loadProject - done"));
        EXPECT_TRUE (first.isRunning());
        EXPECT_EQ (juce::XmlDocument::parse (first.getSettingsFolder().getChildFile ("RecentProjects.xml"))
                       ->getChildByName ("ProjectFile")->getStringAttribute ("file"),
                   show.getFullPathName());

        // The second one opened no log of its own (which would cut and mark
        // the first one's) and did not delete it at its end.
        EXPECT_EQ (countOccurrences (getDebugLog (first).loadFileAsString(), "DebugLog"), 1);
        EXPECT_TRUE (first.getSettingsFolder().getChildFile ("instance.sock").exists());
    }

    writeSettings (AppProcess (home), [] { juce::StringPairArray v; v.set ("AllowMulitpleInstances", "1"); return v; }());
    AppProcess first (home), second (home);
    ASSERT_NE (startAndWait (first), 0ul);
    ASSERT_NE (startAndWait (second), 0ul);
    EXPECT_TRUE (first.isRunning());
    EXPECT_EQ (first.findMainWindows().size(), 1);
}

// A show handed over (a double click on its file) while the running program
// asks "Save Project?" on its way out of a changed show: the second start
// does not end as if the show were taken; it says that the program is
// quitting, and opens the show itself once that one has ended ("No"), or
// hands it over again once the quit is cancelled, and the running program
// opens it. The second start ended at once, and the show never opened.
TEST_F (AppProcessTest, AShowHandedOverWhileTheProgramQuitsStillOpens)
{
    const auto folder = makeFolder ("hand-over-quit");
    const auto running = makeProjectWithSnapshots (folder.getChildFile ("shows/Running.rack2"));
    const auto other = makeProjectWithSnapshots (folder.getChildFile ("shows/Other.rack2"));

    const struct
    {
        const char* answer;
        const char* key;
        bool quits;
    } cases[] = { { "No", "n", true }, { "Cancel", "Escape", false } };

    const auto recentShow = [] (const AppProcess& app)
    {
        const auto recent = juce::XmlDocument::parse (app.getSettingsFolder().getChildFile ("RecentProjects.xml"));
        return recent != nullptr && recent->getChildByName ("ProjectFile") != nullptr
                   ? recent->getChildByName ("ProjectFile")->getStringAttribute ("file")
                   : juce::String();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        AppProcess first (folder.getChildFile (c.answer));
        writeSettings (first, {});
        ASSERT_TRUE (mapTheViewSetKey (first));
        const auto window = startAndWait (first, { running.getFullPathName() });
        ASSERT_NE (window, 0ul);
        ASSERT_TRUE (first.waitForStartUp()) << first.getOutput();
        ASSERT_TRUE (waitForLogLine (first, "loadProject - done"));

        ASSERT_TRUE (changeTheShow (first, window));
        keyTo (window, "ctrl+q");
        ASSERT_TRUE (ui::pumpUntil ([&] { return ! first.findWindowsNamed (saveQuestion).isEmpty(); }, 20000)) << "no save question came";

        AppProcess second (first.getHome());
        ASSERT_TRUE (second.start ({ other.getFullPathName() }));
        EXPECT_TRUE (ui::pumpUntil ([&] { return second.getOutput().contains ("the running program is quitting"); }, 20000))
            << "the second start ended with code " << second.waitForExit (0) << "\n" << second.getOutput();
        ASSERT_TRUE (second.isRunning());

        ASSERT_TRUE (answer (first, saveQuestion, c.key));

        if (c.quits)
        {
            EXPECT_EQ (first.waitForExit (20000), 0) << first.getOutput();
            EXPECT_NE (second.waitForWindow (30000), 0ul) << second.getOutput();
            EXPECT_TRUE (second.waitForStartUp (30000)) << second.getOutput();
            EXPECT_TRUE (second.waitForLogLine ("loadProject - done", 30000)) << second.getDebugLog().loadFileAsString();
            EXPECT_EQ (recentShow (second), other.getFullPathName());
            second.sendSignal (SIGTERM);
            EXPECT_EQ (second.waitForExit (20000), 0) << second.getOutput();
        }
        else
        {
            // Taken now; opening it asks for the changes again.
            EXPECT_EQ (second.waitForExit (20000), 0) << second.getOutput() << "\nquestions standing: " << first.findWindowsNamed (saveQuestion).size()
                                                      << "\n" << first.getDebugLog().loadFileAsString().getLastCharacters (1500);
            EXPECT_TRUE (answer (first, saveQuestion, "n")) << "the show handed over was not opened";
            EXPECT_TRUE (ui::pumpUntil ([&] { return recentShow (first) == other.getFullPathName(); }, 30000))
                << first.getDebugLog().loadFileAsString();
            EXPECT_TRUE (first.isRunning());
            first.sendSignal (SIGTERM);
            EXPECT_EQ (first.waitForExit (20000), 0) << first.getOutput();
        }
    }
}

// The show that runs stays as it is when the program is started again without
// a project, or anything connects to its socket and says nothing: an empty
// command line opens the recent project only at the program's own start.
TEST_F (AppProcessTest, AnEmptyHandOverLeavesTheRunningShowAlone)
{
    const auto folder = makeFolder ("empty-hand-over");
    const auto show = makeProjectWithSnapshots (folder.getChildFile ("shows/Running Show.rack2"));
    AppProcess first (folder.getChildFile ("home"));
    writeSettings (first, [] { juce::StringPairArray v; v.set ("OpenProjectOnStartup", "1"); return v; }());
    writeRecentProjects (first, show);
    ASSERT_NE (startAndWait (first), 0ul);
    ASSERT_TRUE (waitForLogLine (first, "Start-up complete"));
    const auto startUpLog = getDebugLog (first).loadFileAsString();
    ASSERT_EQ (countOccurrences (startUpLog, "loadProject - done"), 1);

    const auto handOvers = [&] { return countOccurrences (getDebugLog (first).loadFileAsString(), "Handed-over command line done"); };

    AppProcess second (first.getHome());
    ASSERT_TRUE (second.start());
    EXPECT_EQ (second.waitForExit (10000), 0) << second.getOutput();
    EXPECT_TRUE (ui::pumpUntil ([&] { return handOvers() == 1; }, 10000));

    // A peer of its own that connects and hangs up.
    sendOnHandOverSocket (first, {});

    EXPECT_TRUE (ui::pumpUntil ([&] { return handOvers() == 2; }, 10000));
    EXPECT_TRUE (first.isRunning());

    const auto since = getDebugLog (first).loadFileAsString().substring (startUpLog.length());
    EXPECT_FALSE (since.contains ("Closing Project") || since.contains ("loadProject")) << since;
}

// The window comes back where it was, maximised when it was, and in full-screen
// mode (with the window manager's hint) when it was closed in it.
TEST_F (AppProcessTest, TheWindowReturnsAsItWasClosed)
{
    struct Case
    {
        const char* stateString;
        const char* fullScreen;
        juce::Rectangle<int> bounds;
        int border; // around the title bar: thin when maximised
    };

    const Case cases[] = { { "150 100 900 700", "0", { 150, 100, 900, 700 }, windowBorder },
                           { "fs 150 100 900 700", "0", { 0, 0, 1280, 1024 }, 1 },
                           { "150 100 900 700", "1", { 0, 0, 1280, 1024 }, 0 } };

    const auto folder = makeFolder ("window-state");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stateString) + ", full screen " + c.fullScreen);
        AppProcess app (folder.getNonexistentChildFile ("case", ""));
        writeSettings (app, [&] { juce::StringPairArray v; v.set ("MainWindowStateString", c.stateString); v.set ("MainWindowFullScreen", c.fullScreen); return v; }());

        const auto window = startAndWait (app);
        ASSERT_NE (window, 0ul);
        ASSERT_TRUE (waitForLogLine (app, "Start-up complete"));
        ui::pumpMessages (200);

        const auto geometry = readWindowGeometry (window);
        EXPECT_EQ (geometry.toRectangle(), c.bounds);
        EXPECT_EQ (ui::readWindowProperty (window, "_NET_WM_STATE").contains ("_NET_WM_STATE_FULLSCREEN"),
                   juce::String (c.fullScreen) == "1");

        // Full screen leaves no title bar, so no close button: Ctrl+Q quits.
        if (juce::String (c.fullScreen) == "1")
            ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (window), "key", "--clearmodifiers", "ctrl+q" });
        else
            ui::clickAt (geometry.x + geometry.width - c.border - 15, geometry.y + c.border + titleBarHeight / 2);

        EXPECT_EQ (app.waitForExit (15000), 0);

        const auto values = app.readSettings();
        // A maximised window keeps the framework's own idea of its normal
        // bounds; what returns is that it was maximised.
        const auto stored = values["MainWindowStateString"];

        if (juce::String (c.stateString).startsWith ("fs "))
            EXPECT_TRUE (stored.startsWith ("fs ")) << stored;
        else
            EXPECT_EQ (stored.upToFirstOccurrenceOf (" frame", false, false), c.stateString);
        EXPECT_EQ (values["MainWindowFullScreen"], c.fullScreen);
    }
}

// Two programs on one settings folder ("AllowMulitpleInstances" here; a start
// that cannot take the lock is the same): the second found the first one's
// clean-run marker set and opened with a "Crash Report" box over its start.
// The marker names the run that set it, which still goes on. Once the runs
// it could name are killed, it is a crash again.
TEST_F (AppProcessTest, AStartBesideARunningProgramTakesItsMarkerForNoCrash)
{
    const auto home = makeFolder ("beside");
    AppProcess first (home), second (home), third (home);
    writeSettings (first, [] { juce::StringPairArray v; v.set ("AllowMulitpleInstances", "1"); return v; }());
    ASSERT_NE (startAndWait (first), 0ul);
    ASSERT_TRUE (first.waitForStartUp()) << first.getOutput();

    ASSERT_NE (startAndWait (second), 0ul);
    EXPECT_TRUE (second.waitForStartUp()) << "held by the crash report";
    EXPECT_TRUE (second.findWindowsNamed ("Crash Report").isEmpty());
    EXPECT_EQ (second.readSettings()["CrashCounter"], "");
    // Both write the whole settings file: the marker names whichever wrote
    // last, a run that goes on either way.
    const auto marker = second.readSettings()["RunningProcess"];
    ASSERT_TRUE (marker.startsWith (juce::String (second.getPid()) + " ") || marker.startsWith (juce::String (first.getPid()) + " "))
        << marker;

    // Either may have written the settings last.
    second.killNow();
    first.killNow();
    ASSERT_NE (startAndWait (third), 0ul);
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! third.findWindowsNamed ("Crash Report").isEmpty(); }, 30000))
        << "the killed run was not taken for a crash";
}

// A lock file that may only be read (immutable) was refused, could not be
// moved aside, and every start ran without a lock: a second start ran beside
// the first. It is locked as it is, and the second start hands over.
TEST_F (AppProcessTest, ALockFileThatMayOnlyBeReadStillKeepsASecondStartOut)
{
    const auto home = makeFolder ("immutable-lock");
    AppProcess first (home), second (home);
    const auto lock = first.getSettingsFolder().getChildFile ("instance.lock");
    ASSERT_TRUE (lock.create().wasOk());

    if (! runsCleanly ({ "chattr", "+i", lock.getFullPathName() }))
        GTEST_SKIP() << "legitimate skip: the test folder's file system does not let chattr make a file immutable";

    struct MutableAgain
    {
        juce::String path;
        ~MutableAgain() { runsCleanly ({ "chattr", "-i", path }); }
    } mutableAgain { lock.getFullPathName() };

    ASSERT_NE (startAndWait (first), 0ul);
    ASSERT_TRUE (first.waitForStartUp()) << first.getOutput();

    ASSERT_TRUE (second.start());
    EXPECT_EQ (second.waitForExit (10000), 0) << "ran beside the first";
    EXPECT_TRUE (first.waitForLogLine ("Handed-over command line done"));
    EXPECT_FALSE (first.getOutput().contains ("instance.lock refused")) << first.getOutput();
}

// The settings folder turns read-only under the running program (a file
// system remounted after errors). A show then opened (the recent list), the
// keys reset in Keyboard Shortcuts (KeyCommands.xml), the window's place and
// the clean-run marker the close clears (settings.xml) could not be written:
// the keys were lost without a word, the quit kept settings.xml alone, and
// the next start lost what it kept too (the show was not reopened, the
// user's own key was back, the window's place gone). Now each failed write is
// told naming its file, the quit keeps every such file in the temporary
// folder and says where, and the next start, whose folder is writable again,
// puts them back before it reads them, says so, reopens the show the list now
// names and takes the quit for no crash.
TEST_F (AppProcessTest, SettingsThatCannotBeWrittenAreToldKeptAndTakenBack)
{
    const auto folder = makeFolder ("read-only-settings");
    const auto show = makeProjectWithSnapshots (folder.getChildFile ("Show.rack2"));
    AppProcess app (folder.getChildFile ("home"));
    writeSettings (app, [] { juce::StringPairArray v; v.set ("OpenProjectOnStartup", "1"); return v; }());

    // The user's own key for Keyboard Shortcuts, which its "reset to
    // defaults" takes away.
    const auto keyFile = app.getSettingsFolder().getChildFile ("KeyCommands.xml");
    ASSERT_TRUE (keyFile.replaceWithText ("<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=\"100540\" key=\"F12\"/></KEYMAPPINGS>"));

    const auto window = startAndWait (app);
    ASSERT_NE (window, 0ul);
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();

    const juce::String notice (".*Settings not written.*"); // a pattern
    const juce::StringArray names { "settings.xml", "RecentProjects.xml", "KeyCommands.xml" };
    juce::File kept;

    {
        ReadOnlyFolder readOnly (app.getSettingsFolder());

        if (! readOnly.isReadOnly())
            GTEST_SKIP() << "legitimate skip: a read-only bind mount needs CAP_SYS_ADMIN (root, outside a container), which this run does not have";

        sendOnHandOverSocket (app, show.getFullPathName().toStdString());
        EXPECT_TRUE (ui::pumpUntil ([&] { return ! app.findWindowsNamed (notice).isEmpty(); }, 20000)) << "not told";
        EXPECT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed ("Loading project").isEmpty(); }, 20000));

        // Keyboard Shortcuts by the user's key; "reset to defaults" (at the
        // right below the list, above the dialog's OK), confirmed; OK.
        keyTo (window, "F12");
        unsigned long shortcuts = 0;
        ASSERT_TRUE (ui::pumpUntil ([&] { return (shortcuts = app.findWindowsNamed ("Edit Keyboard Shortcuts").getFirst()) != 0; }, 20000));
        ui::pumpMessages (500);
        const auto dialog = readWindowGeometry (shortcuts);
        const auto right = dialog.x + dialog.width - windowBorder, bottom = dialog.y + dialog.height - windowBorder;

        // A click the dialog is not yet ready for is lost: it comes again
        // until the dialog has answered it.
        const auto clickUntil = [] (int x, int y, const std::function<bool()>& answered)
        {
            for (int attempt = 0; attempt < 5; ++attempt)
            {
                ui::clickAt (x, y);

                if (ui::pumpUntil (answered, 4000))
                    return true;
            }

            return false;
        };

        ASSERT_TRUE (clickUntil (right - 40, bottom - 47, [&] { return ! app.findWindowsNamed ("Reset to defaults").isEmpty(); }))
            << "no question after reset";
        ASSERT_TRUE (answer (app, "Reset to defaults", "Return"));
        EXPECT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed ("Reset to defaults").isEmpty(); }, 20000));
        EXPECT_TRUE (clickUntil (right - 56, bottom - 15, [&] { return app.findWindowsNamed ("Edit Keyboard Shortcuts").isEmpty(); }))
            << "the dialog did not close on OK";
        EXPECT_TRUE (ui::pumpUntil ([&] { return app.getOutput().contains (keyFile.getFullPathName() + " could not be written"); }, 20000))
            << "the keys' failed write not told: " << app.getOutput();

        // The close button quits, keeping where the window stands (in
        // settings.xml) as it goes.
        const auto geometry = readWindowGeometry (window);
        ui::clickAt (geometry.x + geometry.width - windowBorder - 15, geometry.y + windowBorder + titleBarHeight / 2);
        EXPECT_EQ (app.waitForExit (20000), 0) << app.getOutput();

        const auto output = app.getOutput();

        for (const auto& name : names)
            EXPECT_TRUE (output.contains (app.getSettingsFolder().getChildFile (name).getFullPathName()
                                          + " could not be written: Read-only file system"))
                << name << "\n" << output;

        kept = juce::File (output.fromLastOccurrenceOf (") is kept in ", false, false).upToFirstOccurrenceOf ("; the next start", false, false));
        EXPECT_TRUE (kept.isDirectory()) << output;

        for (const auto& name : names)
            EXPECT_TRUE (kept.getChildFile (name).existsAsFile()) << name;
    }

    // Nothing of it reached the settings folder; the marker stayed set.
    EXPECT_EQ (app.readSettings()["APPRUNNING"], "1");
    EXPECT_EQ (app.readSettings()["MainWindowStateString"], "");
    EXPECT_TRUE (keyFile.loadFileAsString().contains ("F12"));
    EXPECT_FALSE (app.getSettingsFolder().getChildFile ("RecentProjects.xml").exists());

    ASSERT_NE (startAndWait (app), 0ul);
    EXPECT_TRUE (app.waitForStartUp()) << "held by the crash report";
    EXPECT_TRUE (app.findWindowsNamed ("Crash Report").isEmpty());
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! app.findWindowsNamed (".*Settings taken back.*").isEmpty(); }, 20000))
        << "the take-back not told";
    EXPECT_TRUE (waitForLogLine (app, "loadProject - done")) << "the show the kept list names was not reopened";
    EXPECT_EQ (app.readSettings()["CrashCounter"], "");
    EXPECT_NE (app.readSettings()["MainWindowStateString"], "") << "the window's place at the close lost";
    EXPECT_FALSE (keyFile.loadFileAsString().contains ("F12")) << keyFile.loadFileAsString();
    EXPECT_FALSE (kept.exists());

    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit (15000), 0) << app.getOutput();
    EXPECT_EQ (app.readSettings()["APPRUNNING"], "");

    if (kept.getFileName().startsWith ("Kestrum-unsaved-settings-"))
        kept.deleteRecursively();
}
