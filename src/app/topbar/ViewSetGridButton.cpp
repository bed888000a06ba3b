/*
 * Adds to a plain button the id of its view set and the start of a drag within its parent.
 */
#include "app/topbar/ViewSetGridButton.h"
#include "ui/toolkit/GridLayout.h"
#include "ui/toolkit/looks/UiColours.h"

ViewSetGridButton::ViewSetGridButton (int id, const juce::String& componentName, const juce::String& buttonText,
                                      const juce::String& tooltip)
    : FlatButton (componentName, buttonText, tooltip), viewSetId (id)
{
    setColour (juce::TextButton::buttonOnColourId, UiColours::buttonOn);
}

ViewSetGridButton::~ViewSetGridButton() = default;

void ViewSetGridButton::mouseDrag (const juce::MouseEvent& e)
{
    FlatButton::mouseDrag (e);

    // Drag events keep coming while the mouse moves, so a new drag starts only if none is running.
    // Under a parent that is no drag container the cell just behaves as a button.
    if (auto* container = dynamic_cast<juce::DragAndDropContainer*> (getParentComponent()))
        if (! container->isDragAndDropActive())
            container->startDragging (GridLayout::dragDescription, this);
}
