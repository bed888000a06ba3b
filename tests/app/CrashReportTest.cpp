#include "app/crash/CrashReportDialog.h"
#include "support/AppProcess.h"
#include "support/SharedMemorySegments.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

// The program brought down by a signal or killed, and started again: what the
// crash handler writes, what the next start gathers into the crash archive,
// and what it leaves alone.
namespace
{
juce::File makeHome (const juce::String& name)
{
    return juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile (name, "");
}

juce::File getArchive (const AppProcess& app) { return app.getSettingsFolder().getChildFile ("CrashLogs/CrashLogs.zip"); }
juce::File getSignalReport (const AppProcess& app) { return app.getSettingsFolder().getChildFile ("CrashLogs/Report.txt"); }
juce::File getScreen (const AppProcess& app) { return app.getHome().getChildFile ("screen.png"); }

// The entry names of the archive in their order, as unzip lists them.
juce::StringArray listArchive (const juce::File& zip)
{
    return juce::StringArray::fromLines (ui::runTool ({ "unzip", "-Z1", zip.getFullPathName() }).trim());
}

juce::String readEntry (const juce::File& zip, const juce::String& name)
{
    return ui::runTool ({ "unzip", "-p", zip.getFullPathName(), name });
}

const juce::Colour dimGrey { 0xff696969 };

// The dialog's parts, in its own coordinates.
const juce::Point<int> noteSpot { 300, 170 }, sendSpot { 167, 263 }, notNowSpot { 524, 263 }, askAgainSpot { 500, 300 },
    freeSpot { 380, 262 };

unsigned long findWindowNamed (const AppProcess& app, const juce::String& title)
{
    return app.findWindowsNamed (title).getFirst();
}

unsigned long waitForWindowNamed (const AppProcess& app, const juce::String& title, unsigned long other = 0)
{
    unsigned long id = 0;
    ui::pumpUntil ([&] { id = findWindowNamed (app, title); return id != 0 && id != other; }, 20000);
    return id != other ? id : 0;
}

// The dialog window's content on the screen: 630 × 320 below its title bar,
// inside its border.
struct DialogOnScreen
{
    explicit DialogOnScreen (unsigned long windowId) : id (windowId), frame (readWindowGeometry (windowId).toRectangle())
    {
        border = (frame.getWidth() - 630) / 2;
        content = { frame.getX() + border, frame.getBottom() - border - 320, 630, 320 };
    }

    void click (juce::Point<int> spot) const { ui::clickAt (content.getX() + spot.x, content.getY() + spot.y); }

    void type (const juce::StringArray& xdotoolArguments) const
    {
        ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (id) });
        juce::StringArray command { "xdotool" };
        command.addArray (xdotoolArguments);
        ui::runTool (command);
    }

    unsigned long id;
    juce::Rectangle<int> frame, content;
    int border = 0;
};

class CrashReportTest : public AppProcessTestBase
{
protected:
    // Started and through its start-up; fails the test otherwise.
    bool startUp (AppProcess& app)
    {
        if (! app.start())
            return false;

        const auto started = app.waitForStartUp();
        EXPECT_TRUE (started) << app.getOutput();
        return started;
    }

    // These runs answer no question: the dialog has tests of its own.
    static void doNotAsk (const AppProcess& app)
    {
        juce::StringPairArray values;
        values.set ("AskForCrashInfo", "0");
        ASSERT_TRUE (app.changeSettings (values));
    }

    // Started, killed and started again: the crash report's dialog, once
    // it shows (0 otherwise).
    unsigned long crashAndReopen (AppProcess& app)
    {
        if (! startUp (app))
            return 0;

        app.killNow();

        if (! app.start())
            return 0;

        const auto id = waitForWindowNamed (app, "Crash Report");
        EXPECT_NE (id, 0ul) << app.getOutput();

        // Mapped first, then placed and painted: it is there once the screen
        // shows its grey where the window says it is. The picture stays in
        // the test's own home, where no test beside it writes.
        const auto screenshot = getScreen (app);
        EXPECT_TRUE (ui::pumpUntil ([&]
        {
            ui::pumpMessages (200);
            const DialogOnScreen dialog (id);
            return ui::takeScreenshot (screenshot)
                && ui::coloursMatch (juce::ImageFileFormat::loadFrom (screenshot).getPixelAt (dialog.content.getX() + freeSpot.x,
                                                                                               dialog.content.getY() + freeSpot.y),
                                     dimGrey, 3);
        }, 15000)) << "the dialog did not show";
        return id;
    }
};
} // namespace

// SIGSEGV: the handler writes its report and the process still ends by the
// signal. The next start archives the report, the failed run's log (followed
// by its own first lines) and the settings with the crash counted, in that
// order, and removes the report. A clean quit and a start after it leave the
// archive as it was.
TEST_F (CrashReportTest, ASegfaultIsReportedAndArchivedAtTheNextStart)
{
    AppProcess app (makeHome ("segfault"));
    doNotAsk (app);
    ASSERT_TRUE (startUp (app));

    app.sendSignal (SIGSEGV);
    EXPECT_EQ (app.waitForExit(), -SIGSEGV);

    const auto report = getSignalReport (app).loadFileAsString();
    EXPECT_TRUE (report.contains ("Signal: SIGSEGV")) << report;
    EXPECT_TRUE (report.contains ("sent by process")) << report;
    EXPECT_TRUE (report.contains ("Thread: ")) << report;
    EXPECT_TRUE (report.fromFirstOccurrenceOf ("Backtrace:\n", false, false).contains ("Kestrum(")) << report;
    EXPECT_FALSE (getArchive (app).exists());

    ASSERT_TRUE (startUp (app));
    const auto archive = getArchive (app);
    EXPECT_EQ (listArchive (archive), juce::StringArray ({ "Report1.txt", "debuglog.log", "settings.xml" }));
    EXPECT_EQ (readEntry (archive, "Report1.txt"), report);
    EXPECT_FALSE (getSignalReport (app).exists());

    const auto log = readEntry (archive, "debuglog.log");
    const auto thisStart = log.lastIndexOf ("DebugLog");
    EXPECT_GT (thisStart, log.indexOf ("Start-up complete")) << log;
    EXPECT_GE (log.indexOf ("Start-up complete"), 0) << log;

    const auto settingsXml = juce::XmlDocument::parse (readEntry (archive, "settings.xml"));
    ASSERT_NE (settingsXml, nullptr);
    ASSERT_NE (settingsXml->getChildByAttribute ("name", "CrashCounter"), nullptr);
    EXPECT_EQ (settingsXml->getChildByAttribute ("name", "CrashCounter")->getStringAttribute ("val"), "1");

    juce::MemoryBlock written;
    ASSERT_TRUE (archive.loadFileAsData (written));

    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit(), 0);
    ASSERT_TRUE (startUp (app));
    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit(), 0);

    juce::MemoryBlock after;
    ASSERT_TRUE (archive.loadFileAsData (after));
    EXPECT_TRUE (after == written);
}

// SIGKILL leaves no report of the handler's: the archive holds the log and the
// settings only, and the killed program's window images do not outlive it in
// the system's shared memory. An archive path taken by a folder is not
// replaced, and start-up goes on with the reason in the log.
TEST_F (CrashReportTest, AKilledRunIsArchivedWithoutAReportAndAFolderIsLeftAlone)
{
    AppProcess app (makeHome ("killed"));
    doNotAsk (app);
    ASSERT_TRUE (startUp (app));
    const auto killed = app.getPid();
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! sharedmemory::segmentsMadeBy (killed).empty(); }, 20000))
        << "the program's windows drew without shared memory";
    app.killNow();
    EXPECT_TRUE (ui::pumpUntil ([&] { return sharedmemory::segmentsMadeBy (killed).empty(); }, 10000))
        << sharedmemory::segmentsMadeBy (killed).size() << " window images outlived the killed program";
    EXPECT_FALSE (getSignalReport (app).exists());

    ASSERT_TRUE (startUp (app));
    EXPECT_EQ (listArchive (getArchive (app)), juce::StringArray ({ "debuglog.log", "settings.xml" }));
    app.killNow();

    const auto archive = getArchive (app);
    ASSERT_TRUE (archive.deleteFile());
    ASSERT_TRUE (archive.createDirectory());
    ASSERT_TRUE (archive.getChildFile ("kept.txt").replaceWithText ("mine"));

    ASSERT_TRUE (startUp (app));
    EXPECT_TRUE (archive.isDirectory());
    EXPECT_EQ (archive.getChildFile ("kept.txt").loadFileAsString(), "mine");
    EXPECT_TRUE (app.getDebugLog().loadFileAsString().contains ("Crash report: no archive written")) << app.getDebugLog().loadFileAsString();
    EXPECT_EQ (archive.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0);
}

// A pipe where the crash handler writes its report, and one where the next
// start reads the failed run's log: opened as files, each would wait for a
// writer for good. The crashed process still ends by its signal; the next
// start archives only what is a plain file, shows its window and still ends
// at SIGTERM.
TEST_F (CrashReportTest, PipesInTheCrashLogFolderHoldNeitherTheCrashNorTheNextStart)
{
    AppProcess app (makeHome ("pipes"));
    doNotAsk (app);
    ASSERT_TRUE (startUp (app));

    ASSERT_EQ (mkfifo (getSignalReport (app).getFullPathName().toRawUTF8(), 0600), 0);
    app.sendSignal (SIGSEGV);
    EXPECT_EQ (app.waitForExit(), -SIGSEGV);

    ASSERT_TRUE (app.getDebugLog().deleteFile());
    ASSERT_EQ (mkfifo (app.getDebugLog().getFullPathName().toRawUTF8(), 0600), 0);

    // With the log a pipe, the start shows in the archive it writes.
    ASSERT_TRUE (app.start());
    const auto archive = getArchive (app);
    ASSERT_TRUE (ui::pumpUntil ([&] { return archive.existsAsFile(); }, 20000)) << app.getOutput();
    EXPECT_EQ (listArchive (archive), juce::StringArray ({ "settings.xml" }));
    EXPECT_NE (app.waitForWindow(), 0ul);

    app.sendSignal (SIGTERM);
    EXPECT_EQ (app.waitForExit(), 0);
}

// After a killed run, with "AskForCrashInfo" never set, the dialog asks in
// front of the splash screen. Send stays disabled until a character is typed
// and again once it is taken away; with a note it closes the dialog, a
// notice names the archive without holding the start, and the note is the
// archive's last entry.
TEST_F (CrashReportTest, TheDialogAsksInFrontOfTheSplashAndSendsTheNote)
{
    AppProcess app (makeHome ("dialog-send"));
    const auto id = crashAndReopen (app);
    ASSERT_NE (id, 0ul);
    const DialogOnScreen dialog (id);

    const auto screenshot = getScreen (app);
    const auto kept = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("crash-report.png");
    kept.getParentDirectory().createDirectory();
    ASSERT_TRUE (screenshot.copyFileTo (kept));
    const auto screen = juce::ImageFileFormat::loadFrom (screenshot);
    const auto& c = dialog.content;

    for (const auto& corner : { c.getTopLeft(), c.getTopRight().translated (-1, 0), c.getBottomLeft().translated (0, -1),
                                c.getBottomRight().translated (-1, -1), c.getTopLeft() + freeSpot })
        EXPECT_TRUE (ui::pixelIs (screen, corner.x, corner.y, dimGrey, 3));

    // Where the dialog covers the splash, the dialog shows.
    const auto splash = readWindowGeometry (app.findSplash()).toRectangle();
    EXPECT_TRUE (splash.contains (c.getTopLeft() + freeSpot)) << "the splash is not under the dialog: " << splash.toString();

    const auto stillAsking = [&]
    {
        ui::pumpMessages (400);
        return findWindowNamed (app, "Crash Report") == id;
    };

    dialog.click (sendSpot);
    EXPECT_TRUE (stillAsking()) << "Send worked without a note";

    dialog.click (noteSpot);
    dialog.type ({ "type", "--delay", "20", "x" });
    dialog.type ({ "key", "BackSpace" });
    dialog.click (sendSpot);
    EXPECT_TRUE (stillAsking()) << "Send worked after the note was cleared";

    const juce::String note ("It froze after I dragged a plug-in");
    dialog.click (noteSpot);
    dialog.type ({ "type", "--delay", "20", note });
    dialog.click (sendSpot);

    // The start goes on without a click: the notice that names the archive
    // holds nothing.
    ASSERT_TRUE (app.waitForStartUp()) << "the start waits after Send";
    const auto archive = getArchive (app);
    EXPECT_NE (waitForWindowNamed (app, "Crash Report", id), 0ul) << "no notice after Send";
    const auto told = "Crash Report: Nothing has been sent. The crash logs and your description are in the archive "
                      + archive.getFullPathName() + "; you may attach it to a report of the crash.";
    EXPECT_TRUE (ui::pumpUntil ([&] { return app.getDebugLog().loadFileAsString().contains (told); }, 10000))
        << app.getDebugLog().loadFileAsString();

    EXPECT_EQ (listArchive (archive), juce::StringArray ({ "debuglog.log", "settings.xml", "Description.txt" }));
    EXPECT_EQ (readEntry (archive, "Description.txt"), note);
}

// The explanation asks in plain words what happened.
TEST (CrashReportDialogText, TheExplanationAsksWhatHappened)
{
    CrashReportDialog dialog;
    juce::String explanation;

    for (auto* child : dialog.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().startsWith ("It seems like"))
            explanation = label->getText();

    EXPECT_EQ (explanation, "It seems like Kestrum was closed unexpectedly the last time. This could be because of a crash.\n\n"
                            "It would be greatly appreciated if you could describe what happened leading up to the crash, "
                            "like what buttons were clicked, or other information that can be used to reproduce the crash.\n");
}

// "No, Not now", Escape and the close button leave the note out. "Don't ask
// again" writes "AskForCrashInfo" at once: the next crash asks nothing and is
// still archived.
TEST_F (CrashReportTest, LeavingTheDialogOtherwiseLeavesTheNoteOut)
{
    enum class Way
    {
        notNowAndDontAskAgain,
        escape,
        closeButton
    };

    for (const auto& [way, name] : { std::pair<Way, const char*> { Way::notNowAndDontAskAgain, "not-now" },
                                     std::pair<Way, const char*> { Way::escape, "escape" },
                                     std::pair<Way, const char*> { Way::closeButton, "close-button" } })
    {
        SCOPED_TRACE (name);
        AppProcess app (makeHome (name));
        const auto id = crashAndReopen (app);
        ASSERT_NE (id, 0ul);
        const DialogOnScreen dialog (id);

        dialog.click (noteSpot);
        dialog.type ({ "type", "--delay", "20", "left out" });

        switch (way)
        {
            case Way::notNowAndDontAskAgain:
                dialog.click (askAgainSpot);
                EXPECT_TRUE (ui::pumpUntil ([&] { return app.readSettings()["AskForCrashInfo"] == "0"; }, 3000));
                dialog.click (notNowSpot);
                break;
            case Way::escape:
                dialog.type ({ "key", "Escape" });
                break;
            case Way::closeButton:
            {
                const auto titleBarHeight = dialog.content.getY() - dialog.frame.getY() - dialog.border;
                ui::clickAt (dialog.frame.getRight() - dialog.border - 15, dialog.frame.getY() + dialog.border + titleBarHeight / 2);
                break;
            }
        }

        ASSERT_TRUE (app.waitForStartUp()) << "the dialog stayed";
        EXPECT_EQ (listArchive (getArchive (app)), juce::StringArray ({ "debuglog.log", "settings.xml" }));

        if (way == Way::notNowAndDontAskAgain)
        {
            app.killNow();
            ASSERT_TRUE (getArchive (app).deleteFile());
            ASSERT_TRUE (startUp (app));
            EXPECT_EQ (findWindowNamed (app, "Crash Report"), 0ul);
            EXPECT_EQ (listArchive (getArchive (app)), juce::StringArray ({ "debuglog.log", "settings.xml" }));
        }
    }
}
