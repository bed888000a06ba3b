/*
 * Converts values between a control and a parameter in both directions. shapeValue maps an input
 * into the output range, apply builds on it to find a continuous parameter's new value, and
 * toControlValue goes from the parameter back to the control for feedback. getSwitchState compares
 * its value directly, without shaping it. The parent's flags are looked up at each call, whereas
 * its relative input mode is copied in setParent. Relative mode depends on lastOutput, so there
 * the result of apply depends on the calls before it.
 */
#include "control/maps/ControllerTransformOptions.h"
#include "storage/StoredValues.h"

#include <cmath>

namespace
{
    const juce::Identifier reverseKey ("Reverse");
    const juce::Identifier toggleKey ("Toggle");
    const juce::Identifier relativeKey ("Relative");
    const juce::Identifier expCurveKey ("expCurve");
    const juce::Identifier maxOpValueKey ("MaxOpValue");
    const juce::Identifier minOpValueKey ("MinOpValue");
    const juce::Identifier maxInpValueKey ("MaxInpValue");
    const juce::Identifier minInpValueKey ("MinInpValue");
    const juce::Identifier transformSelectModeKey ("selectMode");
    const juce::Identifier relativeInputModeKey ("relativeInputMode");
    const juce::Identifier oldRelativeInputKey ("relativeInput"); // read only: older files

    // Clamps in the order "not below the bottom, then not above the top", so
    // an inverted range gives its top, as it always has; NaN gives the bottom.
    double clampInto (double x, double bottom, double top) noexcept
    {
        // Written as a negated >= because comparisons with NaN are false; x < bottom would let NaN
        // through.
        if (! (x >= bottom))
            x = bottom;

        // With bottom 0.8 and top 0.2, an x of 0.5 is first raised to 0.8 and then cut to 0.2.
        return x > top ? top : x;
    }
}

ControllerTransformOptions::~ControllerTransformOptions()
{
    // Turns the weak references to this object null, so assignments that had it as parent carry on
    // with their own flags.
    masterReference.clear();
}

void ControllerTransformOptions::setParent (ControllerTransformOptions* newParent)
{
    parent = newParent;

    // The mode is copied once, so a later change in the parent arrives only with another
    // setParent. A null parent leaves a mode copied earlier in place.
    if (newParent != nullptr && newParent->relativeInputMode > 0)
        setRelativeInputMode (newParent->relativeInputMode);
}

void ControllerTransformOptions::setRelativeInputMode (juce::int32 mode) noexcept
{
    relativeInputMode = juce::jmax (0, mode);

    // The flags are not remembered: going back to mode 0 does not bring them back.
    if (relativeInputMode > 0)
        reverse = toggle = relative = expCurve = false;
}

float ControllerTransformOptions::shapeValue (float value) const noexcept
{
    // Reversing comes before clamping, so the input range applies to the reversed value: 0.25
    // becomes 0.75 and is then limited. Only this object's own flags count here, not the parent's.
    double x = reverse ? 1.0 - value : value;
    x = clampInto (x, minInpValue, maxInpValue);

    // Doubles keep the exact float results (1.0 reaches maxOpValue exactly,
    // which toggling depends on) and cannot overflow on wide ranges.
    const double inputSpan = (double) maxInpValue - minInpValue;
    double v = inputSpan == 0.0 ? (double) minOpValue
                                : (x - minInpValue) / inputSpan * ((double) maxOpValue - minOpValue) + minOpValue;

    // Squares the finished output, not the position within the range. With input range 0.5 to 1
    // and output range 0 to 0.5, 0.75 scales to 0.25 and ends as 0.0625.
    if (expCurve)
        v *= v;

    return (float) v;
}

float ControllerTransformOptions::apply (float value, float current)
{
    const auto r = shapeValue (value);
    const auto* p = parent.get();
    float result = r;

    if (toggle || (p != nullptr && p->toggle))
    {
        const bool on = current != 0.0f;
        // Only a value that reaches maxOpValue exactly flips the state; others, such as a button's
        // release, keep it. With a top of 1, a press of 1 turns 0 into 1, and the release at 0
        // leaves it at 1.
        result = (r == maxOpValue ? ! on : on) ? 1.0f : 0.0f;
    }
    else if (relative || (p != nullptr && p->relative))
    {
        // Adds the movement since the last call: from lastOutput 0.5 to r 0.75 with current 0.25
        // gives 0.5. lastOutput takes r, not the result, so the next step again measures the
        // control's own movement. It starts at 0 unless setLastOutput sets it.
        result = r - lastOutput + current;
        lastOutput = r;
    }

    return std::isfinite (result) ? result : current;
}

bool ControllerTransformOptions::getSwitchState (float value, bool current) const noexcept
{
    const auto* p = parent.get();

    if (toggle || (p != nullptr && p->toggle))
        return value == maxOpValue ? ! current : current;

    // Strictly greater, so with the default lower limit 0 is off and the smallest value above it
    // is on; NaN is off.
    return value > minInpValue;
}

float ControllerTransformOptions::toControlValue (float parameterValue) const noexcept
{
    const auto* p = parent.get();
    double v = std::isfinite (parameterValue) ? parameterValue : 0.0;

    if (reverse || (p != nullptr && p->reverse))
        v = 1.0 - v;

    double outputTop = maxOpValue, outputBottom = minOpValue;
    double inputTop = maxInpValue, inputBottom = minInpValue;

    if (p != nullptr)
    {
        // Takes the overlap of both ranges. With an own output range of 0 to 1 and a parent's of 0
        // to 0.5, a parameter value of 0.25 lies halfway and gives 0.5 on a full input range.
        outputTop = juce::jmin (outputTop, (double) p->maxOpValue);
        outputBottom = juce::jmax (outputBottom, (double) p->minOpValue);
        inputTop = juce::jmin (inputTop, (double) p->maxInpValue);
        inputBottom = juce::jmax (inputBottom, (double) p->minInpValue);
    }

    const double outputSpan = outputTop - outputBottom;
    double y = outputSpan == 0.0 ? inputBottom
                                 : (v - outputBottom) / outputSpan * (inputTop - inputBottom) + inputBottom;

    // Clamped before the root below, which must not see a negative number.
    y = clampInto (y, 0.0, 1.0);

    // The root undoes the squaring in shapeValue: 0.25 goes back to 0.5.
    if ((expCurve || (p != nullptr && p->expCurve)) && y > 0.0)
        y = std::sqrt (y);

    return (float) y;
}

void ControllerTransformOptions::setMaxOpValue (float newValue) noexcept
{
    if (std::isfinite (newValue))
        maxOpValue = newValue;
}

void ControllerTransformOptions::setMinOpValue (float newValue) noexcept
{
    if (std::isfinite (newValue))
        minOpValue = newValue;
}

void ControllerTransformOptions::setMaxInpValue (float newValue) noexcept
{
    if (std::isfinite (newValue))
        maxInpValue = juce::jlimit (0.0f, 1.0f, newValue);
}

void ControllerTransformOptions::setMinInpValue (float newValue) noexcept
{
    if (std::isfinite (newValue))
        minInpValue = newValue;
}

// lastOutput, echoFeedback and the parent are not written, so a loaded object needs setParent
// again.
void ControllerTransformOptions::saveState (juce::ValueTree tree) const
{
    tree.setProperty (reverseKey, reverse, nullptr);
    tree.setProperty (toggleKey, toggle, nullptr);
    tree.setProperty (relativeKey, relative, nullptr);
    tree.setProperty (expCurveKey, expCurve, nullptr);
    tree.setProperty (maxOpValueKey, (double) maxOpValue, nullptr);
    tree.setProperty (minOpValueKey, (double) minOpValue, nullptr);
    tree.setProperty (maxInpValueKey, (double) maxInpValue, nullptr);
    tree.setProperty (minInpValueKey, (double) minInpValue, nullptr);
    tree.setProperty (transformSelectModeKey, selectMode, nullptr);
    tree.setProperty (relativeInputModeKey, (int) relativeInputMode, nullptr);
}

void ControllerTransformOptions::loadState (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    using namespace storedValues;
    // Missing keys keep the present values. The range limits go through their setters, so a
    // non-finite number leaves the old limit and the input top stays within 0 to 1.
    reverse = readBool (tree, reverseKey, reverse);
    toggle = readBool (tree, toggleKey, toggle);
    relative = readBool (tree, relativeKey, relative);
    expCurve = readBool (tree, expCurveKey, expCurve);
    setMaxOpValue (readFloat (tree, maxOpValueKey, maxOpValue));
    setMinOpValue (readFloat (tree, minOpValueKey, minOpValue));
    setMaxInpValue (readFloat (tree, maxInpValueKey, maxInpValue));
    setMinInpValue (readFloat (tree, minInpValueKey, minInpValue));
    selectMode = readBool (tree, transformSelectModeKey, selectMode);

    // Set directly: a stored mode must not clear the flags stored beside it.
    relativeInputMode = juce::jmax (0, readInt (tree, relativeInputModeKey, 0));

    // Comes after the mode has been read, so that a set older flag wins and gives mode 1.
    // saveState does not write this key.
    if (readBool (tree, oldRelativeInputKey, false))
        relativeInputMode = 1;
}
