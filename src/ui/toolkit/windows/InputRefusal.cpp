#include "ui/toolkit/windows/InputRefusal.h"

InputRefusal::InputRefusal (Hooks h) : hooks (std::move (h))
{
    setName ("Input refused while busy");
    setWantsKeyboardFocus (false);
    enterModalState (false);
}

InputRefusal::~InputRefusal()
{
    exitModalState (0);
}

bool InputRefusal::keyPressed (const juce::KeyPress& key)
{
    if (hooks.passKey != nullptr && hooks.passKey (key))
        return true;

    refuse ("the key " + key.getTextDescription());
    return true;
}

// A click (or a drop) on any window: no beep and no window brought forward,
// as the program's own windows of the moment stand in front already.
void InputRefusal::inputAttemptWhenModal()
{
    refuse ("a click");
}

void InputRefusal::refuse (const juce::String& what)
{
    if (std::exchange (told, true) || hooks.tell == nullptr)
        return;

    hooks.tell (what);
}
