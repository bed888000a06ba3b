#pragma once

#include "ui/toolkit/buttons/FlatButton.h"

// One view set's cell in the view-set grid: a click recalls the set by its
// id, a drag carries the cell to another place in the grid. Message thread.
class ViewSetGridButton : public FlatButton
{
public:
    ViewSetGridButton (int viewSetId, const juce::String& componentName, const juce::String& buttonText,
                       const juce::String& tooltip);
    ~ViewSetGridButton() override;

    int getViewSetId() const noexcept { return viewSetId; }

    void mouseDrag (const juce::MouseEvent&) override;

private:
    const int viewSetId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetGridButton)
};
