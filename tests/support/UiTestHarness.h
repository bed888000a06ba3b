#pragma once

#include "support/BuildPaths.h"
#include "support/MissingDependency.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <functional>

// Shared support for user-interface tests. See docs/ui-testing.md.
//
// - Painting: components and look-and-feel drawing go into ARGB images whose
//   pixels the tests sample, away from text (glyphs differ between fonts).
// - Modal loops: one helper posts a callback that waits for the modal
//   component and acts on it, so a test can call code that blocks in a loop.
// - Real windows (under Xvfb): X11 tools read window properties, click and
//   take screenshots.
namespace ui
{
//==============================================================================
// Painting

// The component and its children painted at their size, into an ARGB image.
juce::Image paintComponent (juce::Component&);

// An ARGB image of the given size, transparent, drawn into by the function.
juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& draw);

// Writes the image as a PNG of that name into the screenshot folder, for a
// reader to look at; returns the file (which exists when it worked).
juce::File saveImage (const juce::Image&, const juce::String& fileName);

// The strongest contrast ratio (1 to 21) of any pixel in the area against the
// background: how readable the text or symbol drawn there is at its core.
double strongestContrast (const juce::Image&, juce::Rectangle<int> area, juce::Colour background);

// Passes when the label's text, wrapped at the width inside its border in the
// font its look draws it with, fits that area whole: nothing cut off, nothing
// squeezed onto fewer lines.
::testing::AssertionResult labelTextFits (juce::Label&);

// Images side by side, top-aligned, with a gap of the background between them.
juce::Image sideBySide (const juce::Array<juce::Image>&, juce::Colour background, int gap = 8);

// Passes when the pixel at (x, y) is the expected colour, each channel within
// the tolerance; the message names the colours otherwise.
::testing::AssertionResult pixelIs (const juce::Image&, int x, int y, juce::Colour expected, int tolerance = 2);

// True when the colours agree in every channel within the tolerance.
bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance = 2);

// How many pixels of the row (or column) within [from, to) match the colour.
int countInRow (const juce::Image&, int y, int fromX, int toX, juce::Colour, int tolerance = 2);
int countInColumn (const juce::Image&, int x, int fromY, int toY, juce::Colour, int tolerance = 2);

// The most pixels of any one row of the area that pass the test: how far a
// line of such pixels (a scope's trace) runs across it.
int widestRowOf (const juce::Image&, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches);

//==============================================================================
// Modal loops

// Posts a callback that waits (on the message thread, between the loop's
// messages) for a modal component to appear and then runs the action on it.
// Call it just before the code that runs the modal loop. If no modal component
// appears within timeoutMs the test fails and nothing is pressed. A component
// that is modal already (a dialog whose menu the test opens) can be passed
// over.
void whenModal (std::function<void (juce::Component& modal)> action, int timeoutMs = 10000,
                const juce::Component* passOver = nullptr);

// The first button below the component whose text (or, lacking text, name)
// is the given one, or null.
juce::Button* findButton (juce::Component& root, const juce::String& textOrName);

// The first child of type T below the component, or null.
template <typename T>
T* findChild (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;

        if (auto* found = findChild<T> (*child))
            return found;
    }

    return nullptr;
}

// The item with that text in an open pop-up menu (below the component, or in
// any menu shown), found as a screen reader finds it; null when none shows.
juce::Component* findMenuItem (const juce::String& text, juce::Component* within = nullptr);

// Chooses the item with that text in an open pop-up menu as a screen reader
// does, whatever item the pointer or the keys had highlighted; false when no
// such item shows.
bool chooseMenuItem (const juce::String& text, juce::Component* within = nullptr);

// Clicks the button with that text below the modal component; fails the test
// when there is none and ends the modal loop with 0 so the test cannot hang.
void pressButton (juce::Component& modal, const juce::String& textOrName);

// Sends the key to the component that has the keyboard focus inside the modal
// component (or to the modal component itself).
void pressKey (juce::Component& modal, const juce::KeyPress& key);

// Runs the message loop for that long, so windows can show and repaint.
void pumpMessages (int milliseconds);

// Runs the message loop until the condition holds (true) or the limit has
// passed (false). For events that arrive from outside, such as X input: the
// limit is a safety net for a loaded machine, not a measurement.
bool pumpUntil (const std::function<bool()>& condition, int limitMs = 5000);

//==============================================================================
// Real windows (X11, under Xvfb)

// True when a display is there; tests with real windows skip otherwise.
bool hasDisplay();

#define KS_REQUIRE_DISPLAY()                                            \
    if (! ::ui::hasDisplay())                                           \
        KS_MISSING_DEPENDENCY() << "needs a display (run under xvfb-run)"

// The X window id of the component's native window, or 0.
unsigned long windowIdOf (juce::Component&);

// A check a test's rig runs before each step a user takes through these
// helpers (keys, a click or a drag sent with xdotool, a button pressed, a key
// given or a menu item chosen in the program), and so on what the steps
// before it left; empty for none. The rig that sets it takes it away again,
// and runs it once more at the test's end.
void setUserStepCheck (std::function<void()> check);
void checkBeforeUserStep();

// Runs a command and returns what it printed; empty when it could not run.
juce::String runTool (const juce::StringArray& command, int timeoutMs = 10000);

// The value of an X window property as xprop prints it (after the '='), or
// empty when the window does not have it.
juce::String readWindowProperty (unsigned long windowId, const juce::String& property);

// True once the X server shows the component's native window (mapped, with
// every parent): the program may show a window a good while before the
// server does on a busy machine, and keys and clicks meant for it go
// elsewhere until then.
bool isViewable (juce::Component&);

// Takes a screenshot of the whole screen into a PNG file; false on failure.
bool takeScreenshot (const juce::File& png);

// Takes screenshots into the PNG file until one shows what `shows` looks for
// in it, or the limit has passed, and returns the last one (invalid when none
// could be taken). A window that has just appeared may reach the screen a
// good while after it was shown on a busy machine: its first picture waits
// for it, then the test judges that picture as usual.
juce::Image takeScreenshotShowing (const juce::File& png, const std::function<bool (const juce::Image&)>& shows,
                                   int limitMs = 10000);

// Moves the pointer to screen position (x, y) and clicks a mouse button
// (1 left, 2 middle, 3 right); clicks twice when asked for a double click.
void clickAt (int x, int y, int mouseButton = 1, int clicks = 1);

// Makes the gesture (a double click, keys typed), waits for what it brings
// about, and makes it again as a user does when nothing came of it, every
// `againAfterMs`, until the condition holds (true) or the limit has passed
// (false). On a loaded machine the program can miss a gesture: a double
// click whose two clicks it saw far apart is two single clicks to it.
bool repeatUntil (const std::function<void()>& gesture, const std::function<bool()>& condition, int limitMs = 20000,
                  int againAfterMs = 3000);

// The centre of the component on the screen.
juce::Point<int> screenCentreOf (juce::Component&);

// A left click with the real pointer at the centre of the component.
void clickCentreOf (juce::Component&);

// Presses the left button at from, moves to `to` in steps as a hand would,
// and releases it there (beforeRelease runs while the button is still down,
// afterRelease as soon as the release is sent, before the program has seen
// it); then waits until the framework has no drag image fading out any more.
void dragWithPointer (juce::Point<int> from, juce::Point<int> to, int steps = 6,
                      const std::function<void()>& beforeRelease = {},
                      const std::function<void()>& afterRelease = {});

// A real window with the framework's own title bar showing the component
// (not owned) at its present size, under the look when one is given. It is
// on screen, in front, when the constructor returns.
class TestWindow
{
public:
    explicit TestWindow (juce::Component& content, juce::LookAndFeel* look = nullptr,
                         juce::Point<int> topLeft = { 200, 200 });
    ~TestWindow();

    juce::DocumentWindow window;

    JUCE_DECLARE_NON_COPYABLE (TestWindow)
};

// Types keys through the X server, as a user would, after giving the X input
// focus to the component's native window (without a window manager, focus
// otherwise follows the pointer). Key names as xdotool takes them ("Escape",
// "Return", "ctrl+a"); inside the window, the keys go wherever the program
// has put its keyboard focus.
void typeKeys (juce::Component& window, const juce::StringArray& keyNames);

// Types keys that close a modal window into it, and again every 3 s while it
// is still modal (at most `tries` times): on a loaded machine a key can reach
// the window before it takes the keyboard. A window still modal 3 s after the
// last try fails the test, and its modal loop (with any above it) is ended:
// left waiting, it would hang the test until ctest kills it.
void typeKeysUntilClosed (juce::Component& modal, const juce::StringArray& keyNames, int tries = 5);
} // namespace ui
