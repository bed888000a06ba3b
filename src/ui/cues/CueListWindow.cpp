#include "ui/cues/CueListWindow.h"

#include "app/main/AppServices.h"
#include "app/main/ksMainWindow.h"
#include "cues/lists/CueList.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/toolkit/windows/TextFieldKeys.h"

namespace
{
const juce::Identifier viewStateType ("CueListWindowState");
const juce::Identifier windowStateProperty ("WindowState");
} // namespace

CueListWindow::CueListWindow (CueListWindowManager* owner, CueListManager* lists, DataModule* data)
    : ToolBoxStyleWindow ("Cue List", juce::Colour (0xff000000), mainWindow),
      windowManager (owner),
      cueListManager (lists)
{
    // Without a main window (a tool of its own) it still needs a desktop
    // window to show in.
    if (! isOnDesktop())
        addToDesktop (getDesktopWindowStyleFlags());

    setMinimumSize (480, 480);
    setConstrainer (this);

    content = new CueListComponent (cueListManager, data);
    setContentOwned (content, true);
    // An edit of a field ends with the keyboard on the list, so the next GO
    // key fires at once.
    TextFieldKeys::markAsKeyboardHome (content->getCueTree());
    setResizable (true, false);

    // Every application shortcut (GO, Stop All, the view modes) works while a
    // cue list window has the keyboard focus.
    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());
}

CueListWindow::~CueListWindow()
{
    if (commandManager != nullptr)
        removeKeyListener (commandManager->getKeyMappings());

    setConstrainer (nullptr);
    clearContentComponent();
}

CueList* CueListWindow::getCueList() const
{
    return content->getCueList();
}

void CueListWindow::storeViewState()
{
    juce::ValueTree state (viewStateType);
    saveWindowState (state);

    if (auto* list = getCueList())
        list->setViewState (state);
}

void CueListWindow::saveWindowState (juce::ValueTree state)
{
    state.setProperty (windowStateProperty, getWindowStateAsString(), nullptr);
    content->storeViewState (state);
}

void CueListWindow::restoreViewState (juce::ValueTree state)
{
    const auto text = state.getProperty (windowStateProperty).toString();

    // Never placed: centred, below the main window's top bar.
    if (text.isEmpty() || ! restoreWindowStateFromString (text))
    {
        centreWithSize (getWidth(), getHeight());
        setBounds (keepTopBarInSight (getBounds(), getMinimumHeight()));
    }

    content->restoreViewState (state);
}

void CueListWindow::restoreFromList()
{
    if (auto* list = getCueList())
        restoreViewState (list->getViewState());
}

void CueListWindow::closeButtonPressed()
{
    windowManager->closeWindow (this);
}
