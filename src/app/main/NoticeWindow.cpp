/*
 * Shows notices and refused settings files as lines in one window, and rebuilds its text and title
 * from the stored arrays at each change. Both kinds of line go through addLine, which stores the
 * line, refreshes the display and opens the window if it is hidden. Taking a notice back drops its
 * line, then either refreshes or, when none is left, closes. Closing empties all the arrays, so
 * the next line starts a fresh list.
 */
#include "app/main/NoticeWindow.h"

#include "app/main/AppServices.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/OwnedWindow.h"

struct NoticeWindow::Content : public juce::Component
{
    explicit Content (NoticeWindow& w) : window (w)
    {
        lines.setMultiLine (true, true);
        lines.setReadOnly (true);
        lines.setScrollbarsShown (true);
        lines.setCaretVisible (false);
        // The editor applies its font and text colour to text inserted later, so both are set
        // before any line is shown.
        lines.setFont (15.0f);
        lines.setColour (juce::TextEditor::backgroundColourId, UiColours::itemBackground);
        lines.setColour (juce::TextEditor::textColourId, UiColours::white);
        lines.setColour (juce::TextEditor::outlineColourId, UiColours::panelBackground);
        addAndMakeVisible (lines);

        closeButton.onClick = [this] { window.closeButtonPressed(); };
        addAndMakeVisible (closeButton);

        // Nothing here takes the keyboard from the main window.
        lines.setWantsKeyboardFocus (false);
        closeButton.setWantsKeyboardFocus (false);

        setSize (560, 220);
    }

    void paint (juce::Graphics& g) override { g.fillAll (UiColours::dialogBackground); }

    void resized() override
    {
        // At 560 by 220 the margin leaves 540 by 200; the button row takes 28 and the gap 10, so
        // the text gets 540 by 162.
        auto area = getLocalBounds().reduced (10);
        closeButton.setBounds (area.removeFromBottom (28).withSizeKeepingCentre (100, 28));
        area.removeFromBottom (10);
        lines.setBounds (area);
    }

    NoticeWindow& window;
    juce::TextEditor lines;
    juce::TextButton closeButton { "Close" };
};

NoticeWindow::NoticeWindow (juce::Component* ownerWindow)
    : juce::DocumentWindow ("Notice", UiColours::dialogBackground, juce::DocumentWindow::closeButton, false),
      owner (ownerWindow)
{
    setUsingNativeTitleBar (false);
    addToDesktop();
    setResizable (false, false);
    // The window owns the content from the next line on; this pointer is only for reaching its
    // text box. Passing true there sizes the window to fit the content.
    content = new Content (*this);
    setContentOwned (content, true);
}

NoticeWindow::~NoticeWindow() = default;

void NoticeWindow::add (const juce::String& fileName, const juce::String& message)
{
    // A file refused twice is named once in the title, but each refusal still gets its own line.
    fileNames.addIfNotAlreadyThere (fileName);
    addLine ({}, fileName + ": " + message);
}

void NoticeWindow::addNotice (const juce::String& title, const juce::String& message)
{
    const auto line = title + ": " + message;

    // The whole line is compared, so the same title with a different message is still added.
    if (isVisible() && lines.contains (line))
        return;

    titles.addIfNotAlreadyThere (title);
    addLine (title, line);
}

void NoticeWindow::removeNotice (const juce::String& title, const juce::String& message)
{
    const auto index = lines.indexOf (title + ": " + message);

    if (index < 0)
        return;

    // The two arrays are matched by index, so a line and its title must go together.
    lines.remove (index);
    lineTitles.remove (index);

    if (lines.isEmpty())
    {
        closeButtonPressed();
        return;
    }

    // Another line may still carry this title: with two messages under one title, taking back the
    // first leaves the title standing.
    if (! lineTitles.contains (title))
        titles.removeString (title);

    showLines();
}

void NoticeWindow::addLine (const juce::String& title, const juce::String& line)
{
    lines.add (line);
    lineTitles.add (title);
    showLines();

    // A window already open stays where the user put it.
    if (isVisible())
        return;

    if (owner != nullptr && owner->isShowing())
        centreAroundComponent (owner, getWidth(), getHeight());
    else
        centreWithSize (getWidth(), getHeight());

    setVisible (true);

    if (owner != nullptr)
        OwnedWindow::attach (*this, *owner);
}

void NoticeWindow::showLines()
{
    text = lines.joinIntoString ("\n");
    content->lines.setText (text, false);

    juce::StringArray parts;

    // Files a and b with a notice titled T give "Settings files refused: a, b; T".
    if (! fileNames.isEmpty())
        parts.add ((fileNames.size() == 1 ? "Settings file refused: " : "Settings files refused: ") + fileNames.joinIntoString (", "));

    parts.addArray (titles);
    setName (parts.joinIntoString ("; "));
}

void NoticeWindow::closeButtonPressed()
{
    setVisible (false);
    fileNames.clear();
    titles.clear();
    lines.clear();
    lineTitles.clear();
    text.clear();
    content->lines.clear();
}

bool NoticeWindow::keyPressed (const juce::KeyPress& key)
{
    // Plain Escape and Return only: with a modifier they are the show's keys.
    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey)
    {
        closeButtonPressed();
        return true;
    }

    // Any other key, while the user's click left the keyboard here, still
    // reaches the show (GO, "Stop All Cues").
    return commandManager != nullptr && commandManager->getKeyMappings()->keyPressed (key, this);
}

int NoticeWindow::getDesktopWindowStyleFlags() const
{
    // Shown without taking the keyboard focus: a key meant for the main
    // window (a GO) must not land here.
    return juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses;
}
