#pragma once

#include <juce_data_structures/juce_data_structures.h>

// A value transformation. Every control has one for its raw input; every
// control assignment has one more, applied on the way to the parameter and
// inverted for feedback. "Op" is the output side (the parameter), "Inp" the
// input side (the control).
//
// An assignment's transformation names its control's transformation as its
// parent and takes toggle, relative, reverse and curve from it as fallbacks;
// the parent is held weakly, so a deleted control simply stops counting.
//
// Message thread only.
class ControllerTransformOptions
{
public:
    ControllerTransformOptions() = default;
    ~ControllerTransformOptions();

    // Keeps a weak reference to parent. A parent that decodes a relative
    // encoder passes its mode on, and the four flags that make no sense for
    // encoder steps are cleared here.
    void setParent (ControllerTransformOptions* newParent);
    ControllerTransformOptions* getParent() const noexcept { return parent.get(); }

    // Reverse, clamp to the input range, scale to the output range and curve:
    // the shaping a control gives its raw input. An empty input range gives
    // the bottom of the output range. Non-finite input counts as the bottom of
    // the input range.
    float shapeValue (float value) const noexcept;

    // Control value to parameter value for continuous parameters; current is
    // the parameter's present value. Toggle and relative fall back to the
    // parent. Not clamped to 0..1: callers clamp where they need it. Never
    // NaN or infinite: a result that would be gives current back.
    float apply (float value, float current);

    // The new state of an on/off parameter.
    bool getSwitchState (float value, bool current) const noexcept;

    // Parameter value to control value for feedback, clamped to 0..1. An empty
    // output range gives the bottom of the input range.
    float toControlValue (float parameterValue) const noexcept;

    void saveState (juce::ValueTree tree) const;
    void loadState (const juce::ValueTree& tree);

    bool getReverse() const noexcept { return reverse; }
    void setReverse (bool shouldReverse) noexcept { reverse = shouldReverse; }
    bool getToggle() const noexcept { return toggle; }
    void setToggle (bool shouldToggle) noexcept { toggle = shouldToggle; }
    bool getRelative() const noexcept { return relative; }
    void setRelative (bool shouldBeRelative) noexcept { relative = shouldBeRelative; }
    bool getExpCurve() const noexcept { return expCurve; }
    void setExpCurve (bool shouldCurve) noexcept { expCurve = shouldCurve; }

    // Range setters ignore values that are not finite; the top of the input
    // range is limited to 0..1.
    float getMaxOpValue() const noexcept { return maxOpValue; }
    void setMaxOpValue (float newValue) noexcept;
    float getMinOpValue() const noexcept { return minOpValue; }
    void setMinOpValue (float newValue) noexcept;
    float getMaxInpValue() const noexcept { return maxInpValue; }
    void setMaxInpValue (float newValue) noexcept;
    float getMinInpValue() const noexcept { return minInpValue; }
    void setMinInpValue (float newValue) noexcept;

    float getLastOutput() const noexcept { return lastOutput; }
    void setLastOutput (float newValue) noexcept { lastOutput = newValue; }
    bool getSelectMode() const noexcept { return selectMode; }
    void setSelectMode (bool shouldOnlyIfSelected) noexcept { selectMode = shouldOnlyIfSelected; }

    // 0 absolute; 1, 2 and 3 are relative encoder encodings. A mode above 0
    // clears reverse, toggle, relative and curve; a negative mode reads as 0.
    juce::int32 getRelativeInputMode() const noexcept { return relativeInputMode; }
    void setRelativeInputMode (juce::int32 mode) noexcept;

    bool getEchoFeedback() const noexcept { return echoFeedback; }
    void setEchoFeedback (bool shouldEcho) noexcept { echoFeedback = shouldEcho; }

private:
    bool reverse = false;
    bool toggle = false;
    bool relative = false;
    bool expCurve = false;
    float maxOpValue = 1.0f;
    float minOpValue = 0.0f;
    float maxInpValue = 1.0f;
    float minInpValue = 0.0f;
    float lastOutput = 0.0f; // previous result of apply in relative mode
    bool selectMode = false; // "Only If Selected"
    juce::int32 relativeInputMode = 0;
    bool echoFeedback = false; // not stored
    juce::WeakReference<ControllerTransformOptions> parent;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerTransformOptions)
    JUCE_DECLARE_NON_COPYABLE (ControllerTransformOptions)
};
