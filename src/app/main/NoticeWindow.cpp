#include "app/main/NoticeWindow.h"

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
    content = new Content (*this);
    setContentOwned (content, true);
}

NoticeWindow::~NoticeWindow() = default;

void NoticeWindow::add (const juce::String& fileName, const juce::String& message)
{
    fileNames.addIfNotAlreadyThere (fileName);
    addLine (fileName + ": " + message);
}

void NoticeWindow::addNotice (const juce::String& title, const juce::String& message)
{
    const auto line = title + ": " + message;

    if (isVisible() && text.contains (line))
        return;

    titles.addIfNotAlreadyThere (title);
    addLine (line);
}

void NoticeWindow::addLine (const juce::String& line)
{
    text << (text.isEmpty() ? "" : "\n") << line;
    content->lines.setText (text, false);

    juce::StringArray parts;

    if (! fileNames.isEmpty())
        parts.add ((fileNames.size() == 1 ? "Settings file refused: " : "Settings files refused: ") + fileNames.joinIntoString (", "));

    parts.addArray (titles);
    setName (parts.joinIntoString ("; "));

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

void NoticeWindow::closeButtonPressed()
{
    setVisible (false);
    fileNames.clear();
    titles.clear();
    text.clear();
    content->lines.clear();
}

int NoticeWindow::getDesktopWindowStyleFlags() const
{
    // Shown without taking the keyboard focus: a key meant for the main
    // window (a GO) must not land here.
    return juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses;
}
