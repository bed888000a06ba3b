#include "ui/project/ProjectWindows.h"
#include "project/ProjectDialogs.h"
#include "ui/project/NewTemplateComponent.h"
#include "ui/project/TemplateBrowser.h"
#include "ui/toolkit/windows/NameDialog.h"
#include "ui/toolkit/windows/PaintWhileBusy.h"
#include "ui/toolkit/windows/ProjectProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Shows the content in a modal dialog window; the content ends it. A name
// field, when one is given, has the keyboard as the window opens.
int runDialog (juce::Component& content, const juce::String& title, juce::TextEditor* field = nullptr)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&content);
    options.dialogTitle = title;
    options.useNativeTitleBar = true;
    options.resizable = false;

    if (field != nullptr)
        return runWithKeysInField (options, *field);

    std::unique_ptr<juce::DialogWindow> window (options.create());
    window->enterModalState (true);
    return window->runModalLoop();
}

bool chooseTemplate (const juce::File& folder, juce::File& chosen)
{
    TemplateBrowser browser (folder);

    if (runDialog (browser, "New Project") != 1)
        return false;

    const auto path = browser.getSelectedTemplatePath();
    chosen = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    return true;
}

bool askTemplate (juce::String& name, juce::String& description)
{
    NewTemplateComponent content;

    if (runDialog (content, "New Template", &content.getNameField()) != 1)
        return false;

    name = content.getTemplateName();
    description = content.getDescription();
    return true;
}

void showProgressDone (const juce::String& step, double done)
{
    static std::unique_ptr<ProjectProgressWindow> window;
    static std::unique_ptr<PaintWhileBusy> painter;

    if (step.isEmpty() || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        painter.reset();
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
    window->getProgress() = done;

    // The load runs on the message thread and gives no paint a chance until
    // it is done, so the step is painted here and now.
    if (painter == nullptr)
        painter = std::make_unique<PaintWhileBusy>();

    painter->showNow (*window);
}

// A step whose progress is not known: the bar stripes.
void showProgress (const juce::String& step)
{
    showProgressDone (step, -1.0);
}
} // namespace

namespace ProjectWindows
{
void install()
{
    ProjectDialogs::askName = askForName;
    ProjectDialogs::chooseTemplate = chooseTemplate;
    ProjectDialogs::askTemplate = askTemplate;
    ProjectDialogs::showProgress = showProgress;
    ProjectDialogs::showProgressDone = showProgressDone;
}
} // namespace ProjectWindows
