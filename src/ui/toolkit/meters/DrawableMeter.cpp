/*
 * Replaces both drawings with copies, or with none, and asks for a repaint.
 */
#include "ui/toolkit/meters/DrawableMeter.h"

void DrawableMeter::setImages (const juce::Drawable* newOn, const juce::Drawable* newOff)
{
    onImage = newOn != nullptr ? newOn->createCopy() : nullptr;
    offImage = newOff != nullptr ? newOff->createCopy() : nullptr;
    repaint();
}
