#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A row of equally wide children (the buttons of a panel) that stretches with
// the bar. Clicks between the children go through to what lies behind.
// Message thread.
class LiquidButtonBar : public juce::Component
{
public:
    LiquidButtonBar();
    ~LiquidButtonBar() override;

    void resized() override;

    int gap = 3;
    int marginTop = 0;
    int marginBottom = 0;
    int marginLeft = 0;
    int marginRight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiquidButtonBar)
};
