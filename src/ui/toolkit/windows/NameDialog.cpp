#include "ui/toolkit/windows/NameDialog.h"

bool askForName (const juce::String& title, const juce::String& label, juce::String& name)
{
    return askForText (title, label, "NameBox", name);
}

bool askForText (const juce::String& title, const juce::String& label, const juce::String& fieldName, juce::String& text)
{
    juce::AlertWindow window (title, {}, juce::MessageBoxIconType::NoIcon);
    window.addTextEditor (fieldName, text, label, false);

    // The buttons come first in the window's focus order, which would leave
    // the first keys typed going nowhere; the field goes ahead of them (it
    // sits above them, which decides between equal orders).
    window.getTextEditor (fieldName)->setExplicitFocusOrder (1);
    window.addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

#if JUCE_MODAL_LOOPS_PERMITTED
    const auto result = window.runModalLoop();
#else
    const auto result = 0;
#endif

    if (result != 1)
        return false;

    text = window.getTextEditorContents (fieldName);
    return true;
}

// A window can take the keyboard only once the window system has mapped it,
// which a window manager does a while after the window showed, the later the
// busier the machine; the system's focus then comes to the window with
// nothing in it holding the keyboard, and the framework gives it to the
// window itself. So the window never takes the keyboard itself: whatever
// gives it the keyboard (its opening, the system's focus, however late and
// in whatever order) gives it to the field, and Escape typed there closes
// the window as from anywhere in it.
int runWithKeysInField (juce::DialogWindow::LaunchOptions& options, juce::TextEditor& field)
{
    std::unique_ptr<juce::DialogWindow> window (options.create());
    window->setWantsKeyboardFocus (false);
    field.setExplicitFocusOrder (1);
    window->enterModalState (true);
    field.grabKeyboardFocus();
    field.selectAll();

#if JUCE_MODAL_LOOPS_PERMITTED
    return window->runModalLoop();
#else
    return 0;
#endif
}
