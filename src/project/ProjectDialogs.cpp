#include "project/ProjectDialogs.h"
#include "project/templates/NewTemplateComponent.h"
#include "project/templates/TemplateBrowser.h"

#include "ui/toolkit/windows/NameDialog.h"
#include "ui/toolkit/windows/PaintWhileBusy.h"
#include "ui/toolkit/windows/ProjectProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ProjectDialogs
{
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

std::function<bool (const juce::String&, const juce::String&)> confirm = [] (const juce::String& title, const juce::String& message)
{
    return canShowDialogs() && juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, {}, {}, nullptr, nullptr);
};

std::function<void (const juce::String&, const juce::String&)> warn = [] (const juce::String& title, const juce::String& message)
{
    if (canShowDialogs())
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message);
};

std::function<void (const juce::String&, const juce::String&)> notify = [] (const juce::String& title, const juce::String& message)
{
    if (canShowDialogs())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
};

std::function<juce::File (const juce::String&, const juce::File&, const juce::String&)> chooseFileToSave =
    [] (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    juce::FileChooser chooser (title, start, pattern, true);
    return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
};

std::function<juce::File (const juce::String&, const juce::File&, const juce::String&)> chooseFileToOpen =
    [] (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    juce::FileChooser chooser (title, start, pattern, true);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
};

std::function<bool (const juce::String&, const juce::String&, juce::String&)> askName = askForName;

namespace
{
    // Shows the content in a modal dialog window; the content ends it.
    int runDialog (juce::Component& content, const juce::String& title)
    {
        juce::DialogWindow::LaunchOptions options;
        options.content.setNonOwned (&content);
        options.dialogTitle = title;
        options.useNativeTitleBar = true;
        options.resizable = false;
        return options.runModal();
    }
} // namespace

std::function<bool (const juce::File&, juce::File&)> chooseTemplate = [] (const juce::File& folder, juce::File& chosen)
{
    TemplateBrowser browser (folder);

    if (runDialog (browser, "New Project") != 1)
        return false;

    const auto path = browser.getSelectedTemplatePath();
    chosen = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    return true;
};

std::function<bool (juce::String&, juce::String&)> askTemplate = [] (juce::String& name, juce::String& description)
{
    NewTemplateComponent content;

    if (runDialog (content, "New Template") != 1)
        return false;

    name = content.getTemplateName();
    description = content.getDescription();
    return true;
};

std::function<void (const juce::String&)> showProgress = [] (const juce::String& step)
{
    static std::unique_ptr<ProjectProgressWindow> window;

    if (step.isEmpty() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        window.reset();
        return;
    }

    if (window == nullptr)
    {
        window = std::make_unique<ProjectProgressWindow> (nullptr);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        window->setAlwaysOnTop (true);
    }

    window->setStatusText (step);

    // The load runs on the message thread and gives no paint a chance until
    // it is done, so the step is painted here and now.
    PaintWhileBusy::showNow (*window);
};

bool isUsableFileName (const juce::String& name)
{
    const auto trimmed = name.trim();
    return trimmed.isNotEmpty() && ! trimmed.containsAnyOf ("/\\") && ! trimmed.contains ("..");
}
} // namespace ProjectDialogs
