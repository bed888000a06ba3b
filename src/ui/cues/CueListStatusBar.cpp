/*
 * Turns clicks on a row of five buttons into actions on the shown cue list and mirrors the armed
 * and show mode states on two of them. Each click looks the list up through the cue tree, so it
 * acts on whatever the tree shows at that moment. The handler does not touch the buttons' looks:
 * they are set in changeListenerCallback, which reads the model again when the manager reports a
 * change. Stop All goes through the application's command instead of the click handler.
 */
#include "ui/cues/CueListStatusBar.h"

#include "app/commands/AppCommands.h"
#include "app/main/AppServices.h"
#include "cues/lists/CueListManager.h"
#include "resources/Icons.h"
#include "ui/cues/CueListPropertiesWindow.h"
#include "ui/cues/CueListUi.h"
#include "ui/toolkit/buttons/IconButton.h"

namespace
{
std::unique_ptr<juce::TextButton> makeButton (const juce::String& name, const juce::String& text, juce::Colour off, juce::Colour on,
                                              juce::Colour textOff, juce::Colour textOn)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setName (name);
    button->setColour (juce::TextButton::buttonColourId, off);

    // A default-constructed colour is fully transparent and stands for "no on colour", as for Go
    // Next and Stop All; the look and feel's own colour then stays in place.
    if (on.isOpaque())
        button->setColour (juce::TextButton::buttonOnColourId, on);

    button->setColour (juce::TextButton::textColourOffId, textOff);
    button->setColour (juce::TextButton::textColourOnId, textOn);
    return button;
}
} // namespace

CueListStatusBar::CueListStatusBar (CueListUi* tree, CueListManager* manager, DataModule* data)
    : cueTree (tree), cueListManager (manager), dataModule (data)
{
    goButton = makeButton ("goButton", TRANS ("Go Next"), goColour, {}, juce::Colour (0xff050505), juce::Colour (0xff0c0c0c));

    settingsButton = std::make_unique<IconButton> ("iconButton", TRANS ("Cue List Settings"));
    settingsButton->setName ("settingsButton");
    settingsButton->setImages (Icons::get ("settings"), nullptr, nullptr);

    armButton = makeButton ("armButton", TRANS ("Armed"), armedOffColour, onColour, juce::Colour (0xff080808), juce::Colour (0xff0f0f0f));
    showModeButton = makeButton ("showModeButton", TRANS ("Edit Mode"), showModeOffColour, onColour, juce::Colour (0xff0f0f0f),
                                 juce::Colour (0xff080808));
    stopAllButton = makeButton ("stopAllButton", TRANS ("Stop All"), stopAllColour, {}, juce::Colour (0xff050505), juce::Colour (0xff0c0c0c));

    // The panic button is the application's "Stop All Cues", so its shortcut
    // and this button always do the same.
    if (commandManager != nullptr)
        stopAllButton->setCommandToTrigger (commandManager, AppCommands::stopAllCues, false);

    stopAllButton->setTooltip (TRANS ("Stops all audio cues"));

    // Stop All is registered too, but its click matches no branch in buttonClicked; the command
    // does the work.
    for (juce::Button* button : { (juce::Button*) goButton.get(), (juce::Button*) settingsButton.get(), (juce::Button*) armButton.get(),
                                  (juce::Button*) showModeButton.get(), (juce::Button*) stopAllButton.get() })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    if (cueListManager != nullptr)
        cueListManager->addChangeListener (this);

    setSize (600, 32);
    // Sets the first look without waiting for a change message. The null source is fine because
    // the parameter is not used.
    changeListenerCallback (nullptr);
}

CueListStatusBar::~CueListStatusBar()
{
    // The manager holds a pointer to this bar until this call, so it has to outlive the bar.
    if (cueListManager != nullptr)
        cueListManager->removeChangeListener (this);
}

// Without a tree, a list or a manager the bar shows "not armed", and without a tree "Edit Mode".
// The states are set without notification, since a notification would count as a click and make
// buttonClicked flip the model again.
void CueListStatusBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* list = cueTree != nullptr ? cueTree->getCueList() : nullptr;
    const bool armed = list != nullptr && cueListManager != nullptr && cueListManager->isArmedList (list);
    const bool showMode = cueTree != nullptr && cueTree->getShowMode();

    armButton->setToggleState (armed, juce::dontSendNotification);
    showModeButton->setToggleState (showMode, juce::dontSendNotification);
    showModeButton->setButtonText (showMode ? TRANS ("Show Mode") : TRANS ("Edit Mode"));
}

// Both switches invert what the model holds, not what the button shows: a list that is armed gets
// disarmed, even if the button has not caught up yet. With no list shown, each of these buttons
// does nothing.
void CueListStatusBar::buttonClicked (juce::Button* button)
{
    auto* list = cueTree != nullptr ? cueTree->getCueList() : nullptr;

    if (list == nullptr)
        return;

    if (button == goButton.get())
        list->go();
    else if (button == armButton.get() && cueListManager != nullptr)
        cueListManager->armCueList (list, ! cueListManager->isArmedList (list));
    else if (button == showModeButton.get())
        list->setShowMode (! list->getShowMode());
    else if (button == settingsButton.get())
        CueListPropertiesWindow::launch (*list, dataModule, settingsButton->getScreenBounds());
}

void CueListStatusBar::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

// Two buttons hang on the left edge and three on the right. At the initial width of 600 they span
// 2 to 168, 174 to 246, 406 to 490, 492 to 566 and 568 to 600. The groups stay apart down to a
// width of 440, where w - 194 meets 246.
void CueListStatusBar::resized()
{
    const int w = getWidth(), h = getHeight();
    goButton->setBounds (2, 0, 166, h);
    stopAllButton->setBounds (174, 0, 72, h);
    showModeButton->setBounds (w - 194, 0, 84, h);
    armButton->setBounds (w - 108, 0, 74, h);
    settingsButton->setBounds (w - 32, 0, 32, h);
}
