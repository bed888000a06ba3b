#include "app/crash/CrashReport.h"
#include "storage/AppSettings.h"
#include "app/crash/CrashReportDialog.h"
#include "app/main/ksMainWindow.h"
#include "project/ProjectDialogs.h"
#include "storage/RegularFile.h"

namespace CrashReport
{
namespace
{
    constexpr int archiveBufferBytes = 16384;
    constexpr int compressionLevel = 9;

    // The start-up waits for the report: what cannot be read within this
    // is left out rather than holding it.
    constexpr int collectingSeconds = 5;

    // The log is cut to its last 128 KB at start and the other two are
    // small; anything far larger is not what the program wrote.
    constexpr juce::int64 maxEntryBytes = 16 * 1024 * 1024;
} // namespace

juce::File getSignalReportFile() { return getSettingsFolderFile ("CrashLogs/Report.txt"); }
juce::File getArchiveFile() { return getSettingsFolderFile ("CrashLogs/CrashLogs.zip"); }

juce::Array<Entry> collectEntries()
{
    const std::pair<const char*, juce::File> candidates[] = { { "Report1.txt", getSignalReportFile() },
                                                              { "debuglog.log", getSettingsFolderFile ("CrashLogs/debuglog.log") },
                                                              { "settings.xml", getSettingsFolderFile ("settings.xml") } };

    const auto deadline = juce::Time::getCurrentTime() + juce::RelativeTime::seconds (collectingSeconds);
    juce::Array<Entry> entries;

    for (const auto& [name, file] : candidates)
    {
        if (! file.exists())
            continue;

        Entry entry { name, {} };
        juce::String error;

        if (RegularFile::read (file, maxEntryBytes, entry.content, error, deadline))
            entries.add (std::move (entry));
        else
            writeToDebugLog ("Crash report: " + file.getFullPathName() + " left out, " + error);
    }

    return entries;
}

bool writeArchive (const juce::File& target, const juce::Array<Entry>& entries,
                   const juce::String& description, juce::String& failure)
{
    // Replacing an empty folder would succeed and lose it; one with files in
    // it would fail half-way.
    if (target.isDirectory())
    {
        failure = target.getFullPathName() + " is a folder";
        return false;
    }

    juce::ZipFile::Builder builder;

    for (const auto& entry : entries)
        builder.addEntry (new juce::MemoryInputStream (entry.content, false), compressionLevel, entry.name,
                          juce::Time::getCurrentTime());

    if (description.isNotEmpty())
    {
        const auto text = description.toStdString();
        builder.addEntry (new juce::MemoryInputStream (text.data(), text.size(), true), compressionLevel,
                          "Description.txt", juce::Time::getCurrentTime());
    }

    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream out (temporary.getFile(), archiveBufferBytes);

        if (! out.openedOk())
        {
            failure = "cannot write " + temporary.getFile().getFullPathName() + ": " + out.getStatus().getErrorMessage();
            return false;
        }

        if (! builder.writeToStream (out, nullptr))
        {
            failure = "cannot write the archive: " + out.getStatus().getErrorMessage();
            return false;
        }

        out.flush();

        if (out.getStatus().failed())
        {
            failure = "cannot write the archive: " + out.getStatus().getErrorMessage();
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        failure = "cannot replace " + target.getFullPathName();
        return false;
    }

    return true;
}

namespace
{
    // The note, when the user chose to send it; empty otherwise.
    juce::String askForDescription()
    {
        CrashReportDialog dialog;

        juce::DialogWindow::LaunchOptions options;
        options.content.setNonOwned (&dialog);
        options.dialogTitle = "Crash Report";
        options.dialogBackgroundColour = juce::Colour (0xffd3d3d3);
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = false;
        options.resizable = false;
        options.componentToCentreAround = juce::TopLevelWindow::getActiveTopLevelWindow();

        if (options.componentToCentreAround == nullptr)
            options.componentToCentreAround = mainWindow;

        return options.runModal() == 1 ? dialog.getNote() : juce::String();
    }

    // Nothing leaves the machine: the user learns where the archive is, to
    // attach it to a report. Told in the notice window once the start is
    // through (it does not exist yet while the main window is built), so
    // that it holds neither the start nor the keyboard.
    void tellWhereTheArchiveIs (const juce::File& archive)
    {
        juce::MessageManager::callAsync ([path = archive.getFullPathName()]
        {
            ProjectDialogs::tell ("Crash Report", "Nothing has been sent. The crash logs and your description are in the archive "
                                                      + path + "; you may attach it to a report of the crash.");
        });
    }
} // namespace

void run()
{
    const auto description = settings::getBool ("AskForCrashInfo", true) ? askForDescription() : juce::String();

    if (appSettings != nullptr)
        appSettings->saveIfNeeded();

    juce::String failure;
    const auto archive = getArchiveFile();

    if (! writeArchive (archive, collectEntries(), description, failure))
    {
        writeToDebugLog ("Crash report: no archive written, " + failure);
        return;
    }

    writeToDebugLog ("Crash report: " + archive.getFullPathName());

    // Kept until it is safely in the archive; it belongs to this crash only.
    getSignalReportFile().deleteFile();

    if (description.isNotEmpty())
        tellWhereTheArchiveIs (archive);
}
} // namespace CrashReport
