/*
 * Puts the program's questions and messages to the user through replaceable function objects. The
 * alert boxes check canShowDialogs() first, so without a display they answer cancel or no, or show
 * nothing. Notices take another path: tell() hands them to showNotice or queues them until
 * showUntoldNotices() runs, untell() takes them back, and retell() keeps one notice current by
 * means of a string its caller holds. The hooks for the interface's own windows start with empty
 * answers.
 */
#include "project/ProjectDialogs.h"
#include "storage/AppSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ProjectDialogs
{
// The order matters: the desktop is asked for its displays only once a message manager is known to
// exist, and asking does not create one.
bool canShowDialogs()
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

std::function<Answer (const juce::String&, const juce::String&)> askYesNoCancel = [] (const juce::String& title, const juce::String& message)
{
    if (! canShowDialogs())
        return Answer::cancel;

    switch (juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, "Yes", "No", "Cancel",
                                                   nullptr, nullptr))
    {
        case 1: return Answer::yes;
        case 2: return Answer::no;
        // Dismissing the box counts as cancel as well.
        default: return Answer::cancel;
    }
};

std::function<bool (const juce::String&, const juce::String&)> askYesNo = [] (const juce::String& title, const juce::String& message)
{
    return canShowDialogs() && juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title, message, "Yes", "No", nullptr, nullptr);
};

std::function<bool (const juce::String&, const juce::String&)> askQuestion = [] (const juce::String& title, const juce::String& message)
{
    return canShowDialogs()
           && juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, "Yes", "No", nullptr, nullptr);
};

// The empty button texts leave the labels to JUCE's defaults.
std::function<bool (const juce::String&, const juce::String&)> confirm = [] (const juce::String& title, const juce::String& message)
{
    return canShowDialogs() && juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, {}, {}, nullptr, nullptr);
};

std::function<bool (const juce::String&, const juce::String&)> confirmWarning = [] (const juce::String& title, const juce::String& message)
{
    return canShowDialogs() && juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title, message, {}, {}, nullptr, nullptr);
};

std::function<void (const juce::String&, const juce::String&)> warn = [] (const juce::String& title, const juce::String& message)
{
    if (canShowDialogs())
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message);
};

// Returns at once, whereas warn holds its caller until the box is closed.
std::function<void (const juce::String&, const juce::String&)> notify = [] (const juce::String& title, const juce::String& message)
{
    if (canShowDialogs())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
};

std::function<void (const juce::String&, const juce::String&)> showNotice;

// Told while nothing showed notices and not taken back, in the order told.
using Notice = std::pair<juce::String, juce::String>;

// Built on first use, so that the queue exists however early tell() is called.
static std::vector<Notice>& untoldNotices()
{
    static std::vector<Notice> untold;
    return untold;
}

void tell (const juce::String& title, const juce::String& message)
{
    writeToDebugLog (title + ": " + message);

    // While notices wait, the same title and message are queued once; the same title with another
    // text is queued as well.
    if (showNotice != nullptr)
        showNotice (title, message);
    else if (auto& untold = untoldNotices(); std::find (untold.begin(), untold.end(), Notice (title, message)) == untold.end())
        untold.emplace_back (title, message);
}

void showUntoldNotices()
{
    // The queue is emptied before the first notice is shown, so a notice told from within
    // showNotice cannot disturb this loop. showNotice has to be set by now, as the queue is
    // emptied either way.
    for (const auto& [title, message] : std::exchange (untoldNotices(), {}))
        if (showNotice != nullptr)
            showNotice (title, message);
}

std::function<void (const juce::String&, const juce::String&)> withdrawNotice;

// A notice may still be waiting or may already have been handed over, so both places are tried.
// Title and message must equal those told.
void untell (const juce::String& title, const juce::String& message)
{
    auto& untold = untoldNotices();
    untold.erase (std::remove (untold.begin(), untold.end(), Notice (title, message)), untold.end());

    if (withdrawNotice != nullptr)
        withdrawNotice (title, message);
}

// The caller keeps told between calls, as the text last told. With told "A" and message "B", A is
// taken back and B is told; an empty message then takes B back and leaves told empty. An unchanged
// message does nothing, so the same notice is not raised again.
void retell (const juce::String& title, juce::String& told, const juce::String& message)
{
    if (message == told)
        return;

    if (told.isNotEmpty())
        untell (title, told);

    told = message;

    if (message.isNotEmpty())
        tell (title, message);
}

std::function<juce::File (const juce::String&, const juce::File&, const juce::String&)> chooseFileToSave =
    [] (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    juce::FileChooser chooser (title, start, pattern, true);
    // The true makes the chooser itself ask before an existing file is taken. A cancelled choice
    // gives an empty File.
    return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
};

std::function<juce::File (const juce::String&, const juce::File&, const juce::String&)> chooseFileToOpen =
    [] (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    juce::FileChooser chooser (title, start, pattern, true);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
};

// The interface's own windows: empty answers until it fills them.
std::function<bool (const juce::String&, const juce::String&, juce::String&)> askName = [] (const juce::String&, const juce::String&, juce::String&)
{
    return false;
};

// Calling an empty std::function would throw, so an unset hook counts as a cancelled entry.
bool askNameNow (const juce::String& title, const juce::String& label, juce::String& name)
{
    return askName != nullptr && askName (title, label, name);
}

std::function<bool (const juce::File&, juce::File&)> chooseTemplate = [] (const juce::File&, juce::File&) { return false; };

std::function<bool (juce::String&, juce::String&)> askTemplate = [] (juce::String&, juce::String&) { return false; };

std::function<void (const juce::String&)> showProgress = [] (const juce::String&) {};

std::function<void (const juce::String&, double)> showProgressDone = [] (const juce::String&, double) {};

// Only the test trims; the caller's name keeps its outer spaces. "Act 1" passes, while "a/b",
// "Act..2" and a name of spaces alone do not.
bool isUsableFileName (const juce::String& name)
{
    const auto trimmed = name.trim();
    return trimmed.isNotEmpty() && ! trimmed.containsAnyOf ("/\\") && ! trimmed.contains ("..");
}

// The extension must come with its dot, as it is appended unchanged: "show.v2" with ".xml" becomes
// "show.v2.xml". An empty result means that there is nothing to write to.
juce::File withExtension (const juce::File& chosen, const juce::String& extension, const juce::String& title)
{
    if (chosen == juce::File() || chosen.hasFileExtension (extension))
        return chosen;

    const auto target = chosen.getSiblingFile (chosen.getFileName() + extension);

    // The name with the extension added is another file than the one chosen, so replacing it needs
    // its own question. Without a display the answer is no, and the existing file stays.
    if (target.exists()
        && ! askQuestion (title, "A file named " + target.getFileName() + " already exists in this folder. Replace it?"))
        return {};

    return target;
}
} // namespace ProjectDialogs
