/*
 * Starts the built program as a child process with a home folder of its own and observes it from
 * outside, through its windows, log, settings files and exit status. start() sets up the child's
 * environment and output file. isRunning() notices when the child has ended and keeps its status;
 * waitForExit(), sendSignal() and killNow() ask it first, so an ended process is reaped once.
 * Window lookups run xdotool, xprop and xwininfo and read their text, and the settings methods
 * work in the folder the constructor settles on.
 */
#include "AppProcess.h"
#include "support/UiTestHarness.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
    juce::String runAndRead (const juce::StringArray& command)
    {
        juce::ChildProcess process;

        if (! process.start (command, juce::ChildProcess::wantStdOut))
            return {};

        // Read to the end before waiting: a tool that filled the pipe with nobody reading would
        // never finish.
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (5000);
        return output;
    }
} // namespace

AppProcess::AppProcess (const juce::File& homeFolder, const juce::String& config)
    : home (homeFolder), configHome (config)
{
    home.createDirectory();

    // "home" puts the configuration in the home folder itself, and an absolute path is taken as
    // given. Anything else ends up at .config, a relative path included, since the XDG rules have
    // such a path ignored.
    const auto base = configHome == "home" ? home
                    : juce::File::isAbsolutePath (configHome) ? juce::File (configHome)
                                                              : home.getChildFile (".config");
    settingsFolder = base.getChildFile ("halvorn").getChildFile ("Kestrum 2");
}

AppProcess::~AppProcess()
{
    killNow();
}

juce::File AppProcess::getExecutable()
{
    return juce::File (KESTRUM_APP_EXECUTABLE);
}

bool AppProcess::start (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    // Has to come before pid is overwritten, or an earlier child would keep running with nothing
    // left to stop it.
    killNow();
    ended = false;
    exitStatus = 0;

    std::vector<std::string> environment;

    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);

        // Position 0 makes rfind a prefix test. The inherited entries are left out because the new
        // ones would otherwise stand behind them, and getenv commonly finds the first. With
        // "unset", XDG_CONFIG_HOME is then absent altogether.
        if (text.rfind ("HOME=", 0) != 0 && text.rfind ("XDG_CONFIG_HOME=", 0) != 0)
            environment.push_back (text);
    }

    environment.push_back ("HOME=" + home.getFullPathName().toStdString());

    if (configHome == "home")
        environment.push_back ("XDG_CONFIG_HOME=" + home.getFullPathName().toStdString());
    else if (configHome != "unset")
        environment.push_back ("XDG_CONFIG_HOME=" + configHome.toStdString());

    std::vector<std::string> args { getExecutable().getFullPathName().toStdString() };

    for (const auto& argument : arguments)
        args.push_back (argument.toStdString());

    // The pointers are taken only once args and environment are complete: growing a vector moves
    // its strings, and a short string keeps its characters inside itself.
    std::vector<char*> argv, envp;

    for (auto& a : args)
        argv.push_back (a.data());

    for (auto& e : environment)
        envp.push_back (e.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    const auto output = home.getChildFile ("output.log").getFullPathName().toStdString();
    const auto folder = (workingFolder == juce::File() ? home : workingFolder).getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    // Appending keeps the output of earlier starts in the same home. Descriptor 2 becomes a copy
    // of 1 in the next step, so this one has to come first.
    posix_spawn_file_actions_addopen (&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    // Changes the folder in the child only; the executable's path is absolute, so it is found all
    // the same.
    posix_spawn_file_actions_addchdir_np (&actions, folder.c_str());

    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);

    // posix_spawn returns the error instead of setting errno, and pid is unspecified after a
    // failure; -1 makes the other methods treat the process as not started.
    if (spawned != 0)
        pid = -1;

    return pid > 0;
}

bool AppProcess::isRunning()
{
    if (pid <= 0 || ended)
        return false;

    int status = 0;

    // With WNOHANG the call gives 0 while the child runs and its pid once it has ended, which also
    // reaps it. A further call would give -1 and count as running, hence the check of ended above.
    if (waitpid (pid, &status, WNOHANG) == pid)
    {
        ended = true;
        exitStatus = status;
        return false;
    }

    return true;
}

unsigned long AppProcess::waitForWindow (int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    // A window is taken once two looks in a row find it: the splash's window
    // is mapped a moment before it is marked as the splash, and a look in
    // that moment took it for the main window (gone soon after, when the
    // splash makes a new one).
    unsigned long candidate = 0;

    while (juce::Time::getMillisecondCounter() < end && isRunning())
    {
        const auto windows = findMainWindows();
        const auto found = windows.isEmpty() ? 0ul : windows.getFirst();

        if (found != 0 && found == candidate)
            return found;

        // A look that finds nothing sets this to 0, so the two matching looks have to follow each
        // other directly.
        candidate = found;
        juce::Thread::sleep (100);
    }

    return 0;
}

juce::Array<unsigned long> AppProcess::findWindowsNamed (const juce::String& title) const
{
    juce::Array<unsigned long> windows;

    if (pid <= 0)
        return windows;

    // The search walks every window on the display. Another program's window
    // that closes meanwhile makes it fail with an X error and an empty or
    // partial answer (seen about once in 200 searches beside a test program
    // that opens and closes windows): such a search is made again.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        // The error stream is read as well, since the X errors looked for below arrive there. The
        // title sits between ^ and $, so "Kestrum" does not match a longer title.
        juce::ChildProcess search;

        if (! search.start ({ "xdotool", "search", "--all", "--onlyvisible", "--pid", juce::String (pid), "--name", "^" + title + "$" },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return windows;

        const auto found = search.readAllProcessOutput();
        search.waitForProcessToFinish (5000);

        if (found.contains ("X Error") || found.contains ("failed request"))
            continue;

        // With errors mixed into the output, a line counts only if it is all digits;
        // getLargeIntValue() alone would take 12 from "12 windows".
        for (const auto& line : juce::StringArray::fromLines (found.trim()))
            if (const auto id = line.trim().getLargeIntValue(); id > 0 && line.trim().containsOnly ("0123456789"))
                windows.add ((unsigned long) id);

        return windows;
    }

    return windows;
}

namespace
{
    // The splash screen is named as the main window, but keeps off the task bar.
    bool isSplash (unsigned long window)
    {
        return runAndRead ({ "xprop", "-id", juce::String (window), "_NET_WM_STATE" }).contains ("_NET_WM_STATE_SKIP_TASKBAR");
    }
} // namespace

juce::Array<unsigned long> AppProcess::findMainWindows() const
{
    auto windows = findWindowsNamed ("Kestrum");
    windows.removeIf ([] (unsigned long window) { return isSplash (window); });
    return windows;
}

unsigned long AppProcess::findSplash() const
{
    for (const auto window : findWindowsNamed ("Kestrum"))
        if (isSplash (window))
            return window;

    return 0;
}

int AppProcess::waitForExit (int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (isRunning())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return -1;

        juce::Thread::sleep (20);
    }

    // A process that failed to start still has an exitStatus of 0, which would read as a normal
    // exit.
    if (pid <= 0)
        return -1;

    // A program that calls exit (3) gives 3; one ended by SIGKILL gives -9.
    return WIFEXITED (exitStatus) ? WEXITSTATUS (exitStatus) : -WTERMSIG (exitStatus);
}

void AppProcess::sendSignal (int signalNumber)
{
    // An ended child keeps its pid until it is reaped, so after this check the signal cannot reach
    // another process given the same number.
    if (isRunning())
        kill (pid, signalNumber);
}

void AppProcess::killNow()
{
    if (isRunning())
    {
        kill (pid, SIGKILL);
        waitpid (pid, &exitStatus, 0);
        ended = true;
    }
}

juce::StringPairArray AppProcess::readSettings() const
{
    juce::StringPairArray values;

    if (auto xml = juce::XmlDocument::parse (settingsFolder.getChildFile ("settings.xml")))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));

    return values;
}

bool AppProcess::changeSettings (const juce::StringPairArray& values) const
{
    const auto file = settingsFolder.getChildFile ("settings.xml");
    auto xml = juce::XmlDocument::parse (file);

    // A file that is missing or does not parse gives way to a new one with only the given values;
    // otherwise the other entries stay as they are.
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> ("PROPERTIES");

    for (const auto& key : values.getAllKeys())
    {
        auto* value = xml->getChildByAttribute ("name", key);

        if (value == nullptr)
        {
            value = xml->createNewChildElement ("VALUE");
            value->setAttribute ("name", key);
        }

        value->setAttribute ("val", values[key]);
    }

    file.getParentDirectory().createDirectory();
    return xml->writeTo (file);
}

bool AppProcess::writeKnownPlugins (const juce::Array<juce::PluginDescription>& plugins) const
{
    juce::KnownPluginList known;

    for (const auto& plugin : plugins)
        known.addType (plugin);

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile list (settingsFolder.getChildFile ("PluginsX64.xml"), options);
    list.setValue ("KnownPluginList", known.createXml()->toString());
    settingsFolder.createDirectory();
    return list.save();
}

bool AppProcess::waitForLogLine (const juce::String& text, int limitMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    // The whole log is read afresh at each look. Whether the process still runs is not checked, so
    // one that has died costs the full limit.
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (getDebugLog().loadFileAsString().contains (text))
            return true;

        juce::Thread::sleep (50);
    }

    return false;
}

bool AppProcess::waitForStartUp (int limitMs) const
{
    // The pid in the text keeps a line left by an earlier start from matching.
    return pid > 0 && waitForLogLine ("Start-up complete, process " + juce::String (pid), limitMs);
}

juce::String AppProcess::getOutput() const
{
    return home.getChildFile ("output.log").loadFileAsString();
}

WindowGeometry readWindowGeometry (unsigned long windowId)
{
    WindowGeometry geometry;
    const auto lines = juce::StringArray::fromLines (runAndRead ({ "xwininfo", "-id", juce::String (windowId) }));

    const auto valueOf = [&lines] (const juce::String& label)
    {
        // "Width: 800" gives 800. A label that is not found gives 0, so a window that has gone
        // reads as all zeros.
        for (const auto& line : lines)
            if (line.trim().startsWith (label))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

        return 0;
    };

    geometry.x = valueOf ("Absolute upper-left X");
    geometry.y = valueOf ("Absolute upper-left Y");
    geometry.width = valueOf ("Width");
    geometry.height = valueOf ("Height");
    return geometry;
}

void AppProcessTestBase::SetUp()
{
    KS_REQUIRE_DISPLAY();

    if (! AppProcess::getExecutable().existsAsFile())
        KS_MISSING_DEPENDENCY() << "the program is not built (KESTRUM_BUILD_APP is off)";

    ASSERT_TRUE (jack.isRunning()) << jack.getProblem();
}
