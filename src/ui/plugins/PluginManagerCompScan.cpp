// The plug-in manager window's side of the out-of-process scanner: starting
// it, watching it every tick and ending the scan.

#include "ui/plugins/PluginManagerComp.h"

#include "storage/AppSettings.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/plugins/PluginManager.h"

#include <unistd.h>

namespace
{
// A scanner that ends this many times in a row without writing the list file
// is not getting anywhere; starting it again would go on for ever.
constexpr int maxUnchangedEnds = 3;

// While a scan runs the table is read again every this many ticks.
constexpr int ticksPerRefresh = 20;
} // namespace

void PluginManagerComp::setScanTiming (int tickMilliseconds, int hangLimitMilliseconds)
{
    tickMs = juce::jmax (1, tickMilliseconds);
    hangLimitMs = juce::jmax (tickMs, hangLimitMilliseconds);
}

void PluginManagerComp::startScan (int formatIndex)
{
    auto* format = formatManager.getFormat (formatIndex);

    if (format == nullptr)
        return;

    scanFormatIndex = formatIndex;
    juce::StringArray arguments;
    arguments.add ("childProcessMode");
    arguments.add ("scan" + format->getName());
    arguments.add ("quitOnceScanned");
    beginScan (arguments, format->getName());
}

void PluginManagerComp::beginScan (const juce::StringArray& arguments, const juce::String& what)
{
    scanCancelled = false;
    scanArguments = arguments;
    scanSubject = what;
    unchangedEnds = 0;

    // A scanner that still runs (one that outlived an earlier window, say) is
    // watched, not started twice.
    if ((scanner == nullptr || ! scanner->isRunning()) && ! launchScanner())
    {
        stopScan (TRANS ("The plug-in scanner could not be started:") + "\n" + scannerExecutable.getFullPathName());
        return;
    }

    scanButton->setButtonText (TRANS ("Cancel Scanning"));
    scanButton->setToggleState (true, juce::dontSendNotification);
    closeButton->setEnabled (false);

    listStamp = FileStamp::of (listFile);
    scanOutcome.setVisible (false);
    updateProgressLine();
    progressBar.setVisible (true);
    progressLine.setVisible (true);

    startTimer (tickMs);
}

bool PluginManagerComp::launchScanner()
{
    const auto path = scannerExecutable.getFullPathName();

    // The framework's start reports success even when the program is not
    // there (the child only fails in exec), so it is looked at first.
    if (! scannerExecutable.existsAsFile() || ::access (path.toRawUTF8(), X_OK) != 0)
    {
        writeToDebugLog ("The plug-in scanner " + path + " is missing or cannot be run");
        return false;
    }

    auto process = std::make_unique<ScannerProcess>();

    // Nothing is read from the scanner's output, so none is asked for: a
    // pipe that nobody reads would stall a chatty scanner once it is full.
    juce::StringArray commandLine (path);
    commandLine.addArray (scanArguments);

    if (! process->start (commandLine))
    {
        writeToDebugLog ("The plug-in scanner " + path + " could not be started");
        return false;
    }

    scanner = std::move (process);
    stampAtLaunch = FileStamp::of (listFile);
    lastListChangeMs = juce::Time::getMillisecondCounter();
    return true;
}

void PluginManagerComp::cancelScan()
{
    scanCancelled = true;

    if (scanner != nullptr)
        scanner->kill();

    showScanButtonIdle();
}

void PluginManagerComp::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto stamp = FileStamp::of (listFile);

    if (stamp != listStamp)
    {
        listStamp = stamp;
        lastListChangeMs = now;
        updateProgressLine();
    }

    if (scanner != nullptr && scanner->isRunning())
    {
        // A plug-in that never returns holds the scanner for good. Its crash
        // entry is already written, so the next run passes over it.
        if (now - lastListChangeMs > (juce::uint32) hangLimitMs)
        {
            writeToDebugLog ("The plug-in scanner wrote nothing for " + juce::String (hangLimitMs / 1000.0, 1)
                             + " s while scanning " + scanSubject + "; it was ended and starts again");
            scanner->kill();
            return;
        }

        if (--refreshCountdown >= 1)
            return;

        refreshCountdown = ticksPerRefresh;
        pluginManager->loadKnownPluginList();
        ++listReads;
        rebuildTable();
        return;
    }

    const auto complete = scanner != nullptr && scanner->getExitCode() == (juce::uint32) scanComplete;

    if (! complete && ! scanCancelled)
    {
        if (scanner != nullptr)
            unchangedEnds = stamp == stampAtLaunch ? unchangedEnds + 1 : 0;

        if (unchangedEnds >= maxUnchangedEnds)
        {
            stopScan (TRANS ("The plug-in scanner ended three times in a row without recording anything. "
                             "The scan of ") + scanSubject + TRANS (" was stopped."));
            return;
        }

        if (! launchScanner())
            stopScan (TRANS ("The plug-in scanner could not be started:") + "\n" + scannerExecutable.getFullPathName());

        return;
    }

    finishScan();
}

void PluginManagerComp::finishScan()
{
    stopTimer();
    showScanButtonIdle();
    closeButton->setEnabled (true);
    progressBar.setVisible (false);
    progressLine.setVisible (false);

    pluginManager->loadKnownPluginList();
    ++listReads;
    rebuildTable();

    if (! scanCancelled)
        tellWhenNothingFound();

    if (! pluginManager->isImageThreadRunning())
        downloadPluginImages();
}

// An empty list after a scan does not tell a scan that found nothing from
// one that looked in the wrong place: the user is told which folders held
// nothing of the format (crashed and failed plug-ins were found, and show).
void PluginManagerComp::tellWhenNothingFound()
{
    auto* format = formatManager.getFormat (scanFormatIndex);

    if (format == nullptr || scanArguments[1] != "scan" + format->getName())
        return;

    for (const auto& type : pluginManager->getKnownPlugins().getTypes())
        if (type.pluginFormatName == format->getName())
            return;

    for (const auto& row : rows)
    {
        const auto status = row["status"].toString();
        const auto entry = status == statusCrashed || status == statusScanning ? row["idString"].toString()
                           : status == statusFailed                           ? row["file"].toString()
                                                                              : juce::String();

        if (entry.isNotEmpty() && format->fileMightContainThisPluginType (entry))
            return;
    }

    const auto places = format->getDefaultLocationsToSearch();
    juce::StringArray folders;

    for (int i = 0; i < places.getNumPaths(); ++i)
        folders.add (places[i].getFullPathName());

    scanOutcome.setText (TRANS ("No ") + format->getName() + TRANS (" plug-in was found. Looked in: ") + folders.joinIntoString (", "),
                         juce::dontSendNotification);
    scanOutcome.setVisible (true);
    writeToDebugLog (scanOutcome.getText());
}

void PluginManagerComp::stopScan (const juce::String& reason)
{
    stopTimer();
    showScanButtonIdle();
    closeButton->setEnabled (true);
    progressBar.setVisible (false);
    progressLine.setVisible (false);

    writeToDebugLog ("Plug-in scan stopped: " + reason.replace ("\n", " "));

    // What the scanner recorded before it stopped is shown all the same.
    pluginManager->loadKnownPluginList();
    ++listReads;
    rebuildTable();

    if (showAlert != nullptr)
        showAlert (TRANS ("Plugin Scanner"), reason);
}

void PluginManagerComp::showScanButtonIdle()
{
    scanButton->setButtonText (TRANS ("Scan for plugins"));
    scanButton->setToggleState (false, juce::dontSendNotification);
}

void PluginManagerComp::updateProgressLine()
{
    const auto store = PluginListFile::open (listFile);
    const auto summary = PluginListFile::summarise (*store);

    // The plug-in under examination has not crashed (yet).
    const auto crashed = summary.crashed - (summary.underExamination.isNotEmpty() && isScannerRunning() ? 1 : 0);

    progressLine.setText (TRANS ("Scanning ") + scanSubject + ": " + juce::String (summary.types) + TRANS (" types, ")
                              + juce::String (juce::jmax (0, crashed)) + TRANS (" crashed, ") + juce::String (summary.failed)
                              + TRANS (" failed"),
                          juce::dontSendNotification);
}
