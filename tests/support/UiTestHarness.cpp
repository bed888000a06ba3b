#include "UiTestHarness.h"

#include "support/MessageLoop.h"

#include "ui/controllers/inputs/ControllerEditors.h"
#include "ui/project/ProjectWindows.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/windows/InputRefusal.h"

#include <cstdlib>

namespace
{
// A binary with the interface answers the model's hooks with the program's
// windows, as the application does at start.
struct ProgramWindows : public ::testing::Environment
{
    void SetUp() override
    {
        ProjectWindows::install();
        ControllerEditors::install();
    }
};

[[maybe_unused]] auto* const programWindows = ::testing::AddGlobalTestEnvironment (new ProgramWindows());

// Ends the modal state of the component and of every modal component above
// it, the top one first, so that the loop it runs returns.
void endModalLoopsDownTo (juce::Component& modal)
{
    const juce::Component::SafePointer<juce::Component> target (&modal);

    for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0 && target != nullptr && target->isCurrentlyModal();)
        if (auto* top = juce::Component::getCurrentlyModalComponent (0))
            top->exitModalState (0);
}

void typeKeysAgainUntilClosed (juce::Component& modal, const juce::StringArray& keyNames, int triesLeft, int triesMade);

// The next try of typeKeysUntilClosed, 3 s on; after the last try, the end
// of the wait: a window the keys never closed fails the test and its modal
// loop is ended, since nothing else would end it and the test would hang
// until ctest kills it. One still waiting when the test ends goes with the
// framework at shutdown rather than being left behind.
class RetryTypingKeys : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    RetryTypingKeys (juce::Component& modal, const juce::StringArray& keys, int triesLeft, int triesMade)
        : window (&modal), keyNames (keys), tries (triesLeft), made (triesMade)
    {
        startTimer (3000);
    }

private:
    void timerCallback() override
    {
        const auto target = window;
        const auto keys = keyNames;
        const auto left = tries;
        const auto typed = made;
        delete this;

        if (target == nullptr || ! target->isCurrentlyModal())
            return;

        if (left > 0)
        {
            typeKeysAgainUntilClosed (*target, keys, left, typed);
            return;
        }

        ADD_FAILURE() << "\"" << target->getName() << "\" was still open 3 s after " << keys.joinIntoString (" ").toStdString() << " was typed into it "
                      << typed << " times, 3 s apart; its modal loop is ended";
        endModalLoopsDownTo (*target);
    }

    juce::Component::SafePointer<juce::Component> window;
    juce::StringArray keyNames;
    int tries;
    int made;
};

void typeKeysAgainUntilClosed (juce::Component& modal, const juce::StringArray& keyNames, int triesLeft, int triesMade)
{
    ui::typeKeys (modal, keyNames);
    new RetryTypingKeys (modal, keyNames, triesLeft - 1, triesMade + 1);
}
} // namespace

namespace ui
{
juce::Image paintComponent (juce::Component& component)
{
    return paintInto (component.getWidth(), component.getHeight(),
                      [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); });
}

juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance)
{
    auto near = [tolerance] (juce::uint8 x, juce::uint8 y) { return std::abs ((int) x - (int) y) <= tolerance; };
    return near (a.getAlpha(), b.getAlpha()) && near (a.getRed(), b.getRed())
        && near (a.getGreen(), b.getGreen()) && near (a.getBlue(), b.getBlue());
}

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    if (! image.getBounds().contains (x, y))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is outside the image";

    const auto actual = image.getPixelAt (x, y);

    if (coloursMatch (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                         << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

int countInRow (const juce::Image& image, int y, int fromX, int toX, juce::Colour colour, int tolerance)
{
    auto count = 0;

    for (auto x = fromX; x < toX; ++x)
        count += coloursMatch (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return count;
}

int widestRowOf (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
{
    auto widest = 0;

    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        auto count = 0;

        for (auto x = area.getX(); x < area.getRight(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;

        widest = juce::jmax (widest, count);
    }

    return widest;
}

int countInColumn (const juce::Image& image, int x, int fromY, int toY, juce::Colour colour, int tolerance)
{
    auto count = 0;

    for (auto y = fromY; y < toY; ++y)
        count += coloursMatch (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return count;
}

//==============================================================================
namespace
{
    // Polls between the modal loop's messages; deletes itself when done.
    class ModalWaiter : private juce::Timer
    {
    public:
        ModalWaiter (std::function<void (juce::Component&)> a, int timeoutMs, const juce::Component* over)
            : action (std::move (a)), passOver (over), deadline (juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs)
        {
            startTimer (10);
        }

    private:
        void timerCallback() override
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();

            // What holds the input while a project closes or loads is no
            // window to act on: the loop waits for the load's own.
            if (dynamic_cast<InputRefusal*> (modal) != nullptr)
                return;

            if (modal != nullptr && modal != passOver)
            {
                // Let the modal component finish showing before acting on it.
                if (modal->isShowing() || ! modal->isOnDesktop())
                {
                    stopTimer();
                    action (*modal);
                    delete this;
                }

                return;
            }

            if (juce::Time::getMillisecondCounter() > deadline)
            {
                stopTimer();
                ADD_FAILURE() << "no modal component appeared";
                delete this;
            }
        }

        std::function<void (juce::Component&)> action;
        const juce::Component* passOver;
        juce::uint32 deadline;
    };
}

void whenModal (std::function<void (juce::Component& modal)> action, int timeoutMs, const juce::Component* passOver)
{
    auto a = std::move (action);
    juce::MessageManager::callAsync ([a, timeoutMs, passOver] { new ModalWaiter (a, timeoutMs, passOver); });
}

juce::Button* findButton (juce::Component& root, const juce::String& textOrName)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == textOrName
                || (button->getButtonText().isEmpty() && button->getName() == textOrName))
                return button;

        if (auto* found = findButton (*child, textOrName))
            return found;
    }

    return nullptr;
}

void pressButton (juce::Component& modal, const juce::String& textOrName)
{
    checkBeforeUserStep();

    if (auto* button = findButton (modal, textOrName))
    {
        button->triggerClick();
        return;
    }

    ADD_FAILURE() << "no button \"" << textOrName << "\" in the modal component";
    modal.exitModalState (0);
}

void pressKey (juce::Component& modal, const juce::KeyPress& key)
{
    checkBeforeUserStep();
    auto* target = juce::Component::getCurrentlyFocusedComponent();

    if (target == nullptr || ! modal.isParentOf (target))
        target = &modal;

    // Key presses travel up from the focused component to its parents, as
    // they do for a real key.
    for (auto* c = target; c != nullptr; c = c->getParentComponent())
    {
        if (c->keyPressed (key))
            return;

        if (c == &modal)
            break;
    }
}

juce::Component* findMenuItem (const juce::String& text, juce::Component* within)
{
    if (within == nullptr)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* c = desktop.getComponent (i);
            auto* handler = c->isShowing() ? c->getAccessibilityHandler() : nullptr;

            if (handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
                if (auto* item = findMenuItem (text, c))
                    return item;
        }

        return nullptr;
    }

    for (auto* c : within->getChildren())
    {
        if (auto* handler = c->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
            return c;

        if (auto* item = findMenuItem (text, c))
            return item;
    }

    return nullptr;
}

bool chooseMenuItem (const juce::String& text, juce::Component* within)
{
    checkBeforeUserStep();
    auto* item = findMenuItem (text, within);
    auto* handler = item != nullptr ? item->getAccessibilityHandler() : nullptr;
    return handler != nullptr && handler->getActions().invoke (juce::AccessibilityActionType::press);
}

void pumpMessages (int milliseconds)
{
    drainMessages (milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int limitMs)
{
    return runMessageLoopUntil (condition, limitMs);
}

//==============================================================================
bool hasDisplay()
{
    return std::getenv ("DISPLAY") != nullptr;
}

unsigned long windowIdOf (juce::Component& component)
{
    if (auto* peer = component.getPeer())
        return (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

    return 0;
}

bool isViewable (juce::Component& component)
{
    const auto id = windowIdOf (component);
    return id != 0 && runTool ({ "xwininfo", "-id", juce::String (id) }).contains ("IsViewable");
}

namespace
{
    std::function<void()> userStepCheck;
    bool checkingUserStep = false;

    // xdotool's commands that press, type or click, as a user does.
    bool isUserInput (const juce::StringArray& command)
    {
        if (command[0] != "xdotool")
            return false;

        for (const auto* input : { "key", "keydown", "keyup", "type", "click", "mousedown", "mouseup" })
            if (command.contains (input))
                return true;

        return false;
    }
} // namespace

void setUserStepCheck (std::function<void()> check) { userStepCheck = std::move (check); }

void checkBeforeUserStep()
{
    if (userStepCheck == nullptr || checkingUserStep)
        return;

    checkingUserStep = true;
    userStepCheck();
    checkingUserStep = false;
}

juce::String runTool (const juce::StringArray& command, int timeoutMs)
{
    if (isUserInput (command))
        checkBeforeUserStep();

    // Reading the tool's output waits for it to end, with no limit of its
    // own: a tool stuck on a display that stopped answering held a test until
    // ctest killed it, with nothing said. Under timeout(1) it ends by the
    // limit, and the test's own check says what did not happen.
    auto bounded = juce::StringArray { "timeout", "-k", "2", juce::String (juce::jmax (1, (timeoutMs + 999) / 1000)) + "s" };
    bounded.addArray (command);
    juce::ChildProcess process;

    if (! process.start (bounded, juce::ChildProcess::wantStdOut))
        return {};

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return output;
}

juce::String readWindowProperty (unsigned long windowId, const juce::String& property)
{
    const auto output = runTool ({ "xprop", "-id", juce::String (windowId), property });

    // xprop prints "NAME(TYPE) = value" or "NAME(TYPE): value", and
    // "NAME:  not found." when the window lacks the property.
    const auto afterType = output.fromFirstOccurrenceOf (")", false, false);

    if (! output.startsWith (property + "(") || afterType.isEmpty())
        return {};

    return afterType.trimStart().trimCharactersAtStart ("=:").trim();
}

juce::File saveImage (const juce::Image& image, const juce::String& fileName)
{
    const auto file = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile (fileName);
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    if (auto out = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *out);

    return file;
}

double strongestContrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    double best = 1.0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, ReadableInk::contrastRatio (image.getPixelAt (x, y), background));

    return best;
}

::testing::AssertionResult labelTextFits (juce::Label& label)
{
    const auto font = label.getLookAndFeel().getLabelFont (label);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    juce::AttributedString text;
    text.append (label.getText(), font);
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (text, (float) area.getWidth());

    for (int i = 0; i < layout.getNumLines(); ++i)
        if (layout.getLine (i).getLineBoundsX().getLength() > (float) area.getWidth() + 0.5f)
            return ::testing::AssertionFailure() << label.getName() << ": line " << i << " is wider than " << area.getWidth();

    // The framework draws as many lines as whole font heights fit.
    const auto linesShown = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));

    if (layout.getNumLines() > linesShown)
        return ::testing::AssertionFailure() << label.getName() << " \"" << label.getText() << "\" needs "
                                             << layout.getNumLines() << " lines of " << font.getHeight()
                                             << " px, " << area.getWidth() << " × " << area.getHeight() << " shows " << linesShown;

    return ::testing::AssertionSuccess();
}

juce::Image sideBySide (const juce::Array<juce::Image>& images, juce::Colour background, int gap)
{
    int width = gap, height = 0;

    for (const auto& image : images)
    {
        width += image.getWidth() + gap;
        height = juce::jmax (height, image.getHeight());
    }

    juce::Image sheet (juce::Image::ARGB, width, height + 2 * gap, true);
    juce::Graphics g (sheet);
    g.fillAll (background);
    int x = gap;

    for (const auto& image : images)
    {
        g.drawImageAt (image, x, gap);
        x += image.getWidth() + gap;
    }

    return sheet;
}

bool takeScreenshot (const juce::File& png)
{
    png.getParentDirectory().createDirectory();
    png.deleteFile();

    // Repaints still waiting for the window system's timer would otherwise
    // miss the picture on a busy machine.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();

    runTool ({ "import", "-window", "root", png.getFullPathName() }, 30000);
    return png.existsAsFile() && png.getSize() > 0;
}

juce::Image takeScreenshotShowing (const juce::File& png, const std::function<bool (const juce::Image&)>& shows, int limitMs)
{
    juce::Image screen;

    pumpUntil ([&]
    {
        screen = takeScreenshot (png) ? juce::ImageFileFormat::loadFrom (png) : juce::Image();
        return screen.isValid() && shows (screen);
    }, limitMs);

    return screen;
}

void clickAt (int x, int y, int mouseButton, int clicks)
{
    // No --sync: it waits for the pointer to move, forever when it is already
    // there. The server handles the move before the click all the same.
    juce::StringArray command { "xdotool", "mousemove", juce::String (x), juce::String (y) };

    // The program counts clicks by the times the server gives the presses.
    // xdotool's own repeated click sleeps between the clicks, and on two
    // loaded cores it woke over a second later: two single clicks to the
    // program. Presses and releases sent in one go, without sleeping, came
    // at most a few milliseconds apart however busy the machine was.
    if (clicks > 1)
        for (int i = 0; i < clicks; ++i)
            command.addArray ({ "mousedown", juce::String (mouseButton), "mouseup", juce::String (mouseButton) });
    else
        command.addArray ({ "click", juce::String (mouseButton) });

    runTool (command);
}

bool repeatUntil (const std::function<void()>& gesture, const std::function<bool()>& condition, int limitMs, int againAfterMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    for (;;)
    {
        gesture();
        const auto left = (int) (deadline - juce::Time::getMillisecondCounter());

        if (pumpUntil (condition, juce::jlimit (0, againAfterMs, left)))
            return true;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
    }
}

void dragWithPointer (juce::Point<int> from, juce::Point<int> to, int steps, const std::function<void()>& beforeRelease,
                      const std::function<void()>& afterRelease)
{
    // Without --sync where the pointer may already be: xdotool would wait
    // for a move that never comes.
    runTool ({ "xdotool", "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1" });
    pumpMessages (100);

    for (int step = 1; step <= steps; ++step)
    {
        const auto p = from + (to - from) * step / steps;
        runTool ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y) });
        pumpMessages (60);
    }

    if (beforeRelease)
        beforeRelease();

    runTool ({ "xdotool", "mouseup", "1" });

    if (afterRelease)
        afterRelease();

    pumpMessages (100);

    // The framework fades the drag image out in a window of its own; one
    // still fading when the process ends is torn down after the display
    // connection has closed, and crashes there.
    pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); });
}

TestWindow::TestWindow (juce::Component& content, juce::LookAndFeel* look, juce::Point<int> topLeft)
    : window ("Test", juce::Colours::black, 0)
{
    window.setLookAndFeel (look);
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (&content, true);
    window.setTopLeftPosition (topLeft.x, topLeft.y);
    window.setVisible (true);
    window.toFront (true);
    pumpUntil ([this] { return window.isShowing(); });

    // Showing is the program's view; on a busy machine the X server may map
    // the window later, and a click at its place before then goes elsewhere.
    const auto id = juce::String (windowIdOf (window));

    if (id != "0")
        pumpUntil ([&] { return runTool ({ "xwininfo", "-id", id }).contains ("IsViewable"); });

    pumpMessages (200);
}

TestWindow::~TestWindow()
{
    window.clearContentComponent();
    window.setLookAndFeel (nullptr);
}

juce::Point<int> screenCentreOf (juce::Component& component)
{
    return component.getScreenBounds().getCentre();
}

void clickCentreOf (juce::Component& component)
{
    const auto centre = screenCentreOf (component);
    clickAt (centre.x, centre.y);
}

void typeKeys (juce::Component& window, const juce::StringArray& keyNames)
{
    // Only when the focus is elsewhere: focusing the window that has it
    // already makes the program drop its own keyboard focus. Two runs: chained
    // after windowfocus, xdotool would send the keys to the window as
    // synthetic events instead of typing them.
    const auto id = juce::String (windowIdOf (window));

    if (runTool ({ "xdotool", "getwindowfocus" }).trim() != id)
        runTool ({ "xdotool", "windowfocus", "--sync", id });

    juce::StringArray command { "xdotool", "key", "--delay", "30" };
    command.addArray (keyNames);
    runTool (command);
}

void typeKeysUntilClosed (juce::Component& modal, const juce::StringArray& keyNames, int tries)
{
    typeKeysAgainUntilClosed (modal, keyNames, juce::jmax (1, tries), 0);
}
} // namespace ui
