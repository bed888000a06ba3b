/*
 * Replaces the label's own handling of the four mouse events with a call to the same handler on a
 * component further up.
 */
#include "ui/toolkit/PassMouseLabel.h"

PassMouseLabel::PassMouseLabel (const juce::String& componentName, const juce::String& text)
    : juce::Label (componentName, text)
{
}

PassMouseLabel::~PassMouseLabel() = default;

void PassMouseLabel::forward (MouseHandler handler, const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    // Looked up at each event, so the label can be moved to another parent; without a target the
    // event is dropped.
    auto* target = toGrandparent && parent != nullptr ? parent->getParentComponent() : parent;

    // The call through the member pointer is virtual, so the target's own override runs.
    if (target != nullptr)
        (target->*handler) (e.getEventRelativeTo (target));
}

void PassMouseLabel::mouseMove (const juce::MouseEvent& e) { forward (&juce::Component::mouseMove, e); }
void PassMouseLabel::mouseDown (const juce::MouseEvent& e) { forward (&juce::Component::mouseDown, e); }
void PassMouseLabel::mouseDrag (const juce::MouseEvent& e) { forward (&juce::Component::mouseDrag, e); }
void PassMouseLabel::mouseUp (const juce::MouseEvent& e) { forward (&juce::Component::mouseUp, e); }
