#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A label inside a clickable item (a navigator row, a chain header) that
// leaves the mouse to the item: moves, presses, drags and releases go to its
// grandparent, or to its parent after passToParent(), in that component's
// coordinates. Message thread.
class PassMouseLabel : public juce::Label
{
public:
    PassMouseLabel (const juce::String& componentName, const juce::String& text);
    ~PassMouseLabel() override;

    void passToParent() noexcept { toGrandparent = false; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    bool toGrandparent = true;

    using MouseHandler = void (juce::Component::*) (const juce::MouseEvent&);
    void forward (MouseHandler, const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PassMouseLabel)
};
