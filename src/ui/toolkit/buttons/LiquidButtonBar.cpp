/*
 * Splits the bar's inner width into equal slots, one per child in child order, and centres each
 * child in its slot.
 */
#include "ui/toolkit/buttons/LiquidButtonBar.h"

LiquidButtonBar::LiquidButtonBar()
{
    setInterceptsMouseClicks (false, true);
}

LiquidButtonBar::~LiquidButtonBar() = default;

void LiquidButtonBar::resized()
{
    const auto count = getNumChildComponents();

    if (count == 0)
        return;

    // A width of 100 with three children, gap 3 and no margins gives 30 each, at x 1, 34 and 67.
    const auto childWidth = (getWidth() - marginRight - marginLeft) / count - gap;

    for (int i = 0; i < count; ++i)
        getChildComponent (i)->setBounds (i * (childWidth + gap) + gap / 2 + marginLeft, marginTop,
                                          childWidth, getHeight() - marginBottom - marginTop);
}
