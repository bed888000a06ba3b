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
// Shows the content in a modal dialog window; the content ends it. The
// window opens with the keyboard in `field` when one is given: the window
// itself would take it, leaving what the user types going nowhere.
//
// A window can take the keyboard only once the window system has mapped it,
// which a window manager does a while after the window showed, the later the
// busier the machine; the system's focus then comes to the window with
// nothing in it holding the keyboard, and the framework gives it to the
// window itself. So the window never takes the keyboard itself: whatever
// gives it the keyboard (its opening, the system's focus, however late and
// in whatever order) gives it to the field, and Escape typed there closes
// the window as from anywhere in it.
int runDialog (juce::Component& content, const juce::String& title, juce::Component* field = nullptr)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&content);
    options.dialogTitle = title;
    options.useNativeTitleBar = true;
    options.resizable = false;
    std::unique_ptr<juce::DialogWindow> window (options.create());

    if (field != nullptr)
    {
        window->setWantsKeyboardFocus (false);
        field->setExplicitFocusOrder (1);
    }

    window->enterModalState (true);

    if (field != nullptr)
        field->grabKeyboardFocus();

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
