/*
 * Collects refused settings files in one growing text and names them in the window's title. Each
 * call to add appends a line and refreshes both, then places and shows the window if it was
 * hidden. Single lines are not taken back: closing clears the names and the text together, so the
 * next refusal starts from an empty list.
 */
#include "app/main/RefusedFilesNotice.h"

#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/OwnedWindow.h"

// A read-only text box above a centred Close button. Its fixed size, set last in the constructor,
// lays out both children and also decides the size of the window.
struct RefusedFilesNotice::Content : public juce::Component
{
    explicit Content (RefusedFilesNotice& w) : window (w)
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

    RefusedFilesNotice& window;
    juce::TextEditor lines;
    juce::TextButton closeButton { "Close" };
};

RefusedFilesNotice::RefusedFilesNotice (juce::Component* ownerWindow)
    : juce::DocumentWindow ("Settings file refused", UiColours::dialogBackground, juce::DocumentWindow::closeButton, false),
      owner (ownerWindow)
{
    setUsingNativeTitleBar (false);
    addToDesktop();
    setResizable (false, false);
    content = new Content (*this);
    setContentOwned (content, true);
}

RefusedFilesNotice::~RefusedFilesNotice() = default;

void RefusedFilesNotice::add (const juce::String& fileName, const juce::String& message)
{
    // The title lists each name once, while the text keeps a line for every refusal, even a
    // repeated one.
    fileNames.addIfNotAlreadyThere (fileName);
    // The line break goes before each line but the first, so the text never ends in an empty line.
    text << (text.isEmpty() ? "" : "\n") << fileName << ": " << message;
    content->lines.setText (text, false);

    setName ((fileNames.size() == 1 ? "Settings file refused: " : "Settings files refused: ") + fileNames.joinIntoString (", "));

    if (isVisible())
        return;

    // The owner pointer turns null if that window is deleted; without a showing owner the window
    // is centred on the screen instead.
    if (owner != nullptr && owner->isShowing())
        centreAroundComponent (owner, getWidth(), getHeight());
    else
        centreWithSize (getWidth(), getHeight());

    setVisible (true);

    if (owner != nullptr)
        OwnedWindow::attach (*this, *owner);
}

void RefusedFilesNotice::closeButtonPressed()
{
    // Hiding comes with forgetting: names left here would return in the title at the next refusal.
    setVisible (false);
    fileNames.clear();
    text.clear();
    content->lines.clear();
}

int RefusedFilesNotice::getDesktopWindowStyleFlags() const
{
    // Shown without taking the keyboard focus: a key meant for the main
    // window (a GO) must not land here.
    return juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses;
}
