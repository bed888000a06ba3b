#include "ui/toolkit/windows/NameDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
