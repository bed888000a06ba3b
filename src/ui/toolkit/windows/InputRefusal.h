#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// While it lives, no window of the program takes a key or a click: the
// program is busy with something that must not change under it (a project
// that closes or loads runs the message loop now and then, and an edit
// taken then would go with the old show or under the new one). The windows
// opened meanwhile (the questions of a load) take their input as usual.
//
// It holds the framework's modal state without a window of its own, so every
// key of a window it blocks comes here and every click tells it: a key that
// `passKey` takes (the panic stop) does its work, anything else is refused,
// and the first refusal of its life is told through `tell` with what it was.
// Message thread.
class InputRefusal : public juce::Component
{
public:
    struct Hooks
    {
        std::function<bool (const juce::KeyPress&)> passKey;
        std::function<void (const juce::String& firstRefused)> tell;
    };

    explicit InputRefusal (Hooks);
    ~InputRefusal() override;

    bool keyPressed (const juce::KeyPress&) override;
    void inputAttemptWhenModal() override;

private:
    void refuse (const juce::String& what);

    Hooks hooks;
    bool told = false;

    JUCE_DECLARE_NON_COPYABLE (InputRefusal)
};
