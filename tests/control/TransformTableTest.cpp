/*
 * Runs single values through the whole chain between a control and a parameter, in both
 * directions, and compares the results with a table. Each case names two Setup functions, one for
 * the control's transformation and one for the assignment's; runCase applies them to new objects,
 * sends one value and returns what arrives at the other end. Two further tests use
 * ControllerTransformOptions directly, for what the table cannot show: the memory relative mode
 * keeps from one value to the next, and the link to a parent that may be deleted.
 */
#include "ControlFixtures.h"
#include "control/maps/ControlAssignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Every value transformation, end to end: a raw input goes through the
// control's transformation, the assignment's encoder decoding and the
// assignment's transformation into a parameter; a parameter value goes back
// through the inverse transformation to the control.

namespace
{
using Setup = std::function<void (ControllerTransformOptions&)>;

// Selects the branch of runCase, and with it what input and expected mean in a case.
enum class Path
{
    input,   // raw control value in, parameter value out
    feedback // parameter value in, control value out
};

// One row of the table. The style matters beyond the setups, since a fader brings its own curve,
// and the parameter id decides whether the target is an on/off or a continuous parameter.
struct TransformCase
{
    const char* name;
    Path path;
    juce::int32 controlStyle;
    Setup onControl, onAssignment;
    juce::int32 parameterId;
    // Written to the target before the value is sent. Toggle, relative mode and encoders build on
    // it: an encoder step of 0.04 from 0.5 gives 0.54. Plain input replaces it.
    float current; // the parameter's present value
    float input;
    float expected;
};

// Changes nothing, so the defaults of the transformation apply.
const Setup plain = [] (ControllerTransformOptions&) {};
// On both sides, input is reversed twice, 0.2 to 0.8 and back to 0.2. Feedback is reversed once in
// that case, 0.2 to 0.8, so the two directions are not mirror images.
const Setup reversed = [] (ControllerTransformOptions& t) { t.setReverse (true); };
const Setup toggled = [] (ControllerTransformOptions& t) { t.setToggle (true); };
// Squares on the way in and takes the root on the way back: 0.5 becomes 0.25, and 0.25 returns as
// 0.5.
const Setup curved = [] (ControllerTransformOptions& t) { t.setExpCurve (true); };
// Makes the parameter follow the change between two values of an ordinary control. This is
// separate from the encoder modes, in which a single value already means a step.
const Setup relativeFlag = [] (ControllerTransformOptions& t) { t.setRelative (true); };

// Input is clamped to this range and stretched to 0..1: with 0.2 to 0.6, an input of 0.4 gives
// (0.4 - 0.2) / 0.4 = 0.5. Feedback goes the other way, 0.2 + 0.5 * 0.4 = 0.4. An empty range must
// not lead to a division by zero; it gives the bottom of the output range.
Setup inputRange (float bottom, float top)
{
    // Captured by value, because the returned function is called after the arguments are gone.
    return [=] (ControllerTransformOptions& t) { t.setMinInpValue (bottom); t.setMaxInpValue (top); };
}

// Input is scaled into this range, so with 0.2 to 0.6 an input of 0.5 gives 0.2 + 0.5 * 0.4 = 0.4.
// In feedback a value outside is clamped first: 0.9 counts as 0.6 and shows as 1.
Setup outputRange (float bottom, float top)
{
    return [=] (ControllerTransformOptions& t) { t.setMinOpValue (bottom); t.setMaxOpValue (top); };
}

// Mode 1 counts up from 0 and down from 128, so 122 means 6 down. Mode 2 counts from the centre
// 64, so 63 means 1 down. Mode 3 counts up from 0 and down from 64, so 65 means 1 down. Values
// beyond the accepted counts change nothing, such as 121 in mode 1 and 8 in mode 3. The mode has
// an effect on the control's side and none when set on the assignment alone.
Setup encoder (int mode)
{
    return [=] (ControllerTransformOptions& t) { t.setRelativeInputMode (mode); };
}

// Applies a first and then b, so b wins if both set the same member.
Setup both (Setup a, Setup b)
{
    return [=] (ControllerTransformOptions& t) { a (t); b (t); };
}

constexpr auto in = Path::input;
constexpr auto fb = Path::feedback;
constexpr auto knob = KsControl::knob;
constexpr auto fader = KsControl::fader;
constexpr auto button = KsControl::button;
// A count is a fraction of this step: a seventh per count in modes 1 and 3, so a count of 7 is a
// full step, and a fifth in mode 2, where a count of 1 is 0.04 / 5 = 0.008.
constexpr float step = 0.04f;                  // one full encoder step
// The decoder has to get the whole number back from this fraction; 122 arrives as about 0.9606.
constexpr float byte (int v) { return (float) v / 127.0f; } // a MIDI data byte as a control delivers it
const float notANumber = std::numeric_limits<float>::quiet_NaN();

// Builds everything anew for each case, so no last output or toggle state carries over. The
// controller is declared first and therefore outlives the target, the assignment and the recorder.
float runCase (const TransformCase& c)
{
    TestController controller;
    auto* control = controller.addNewControl (c.controlStyle);
    c.onControl (control->getTransform());

    TestControllable target;
    // Set before the assignment exists, so that the parameter already has its present value when
    // the input arrives.
    target.values[c.parameterId] = c.current;

    ControlAssignment assignment (control, &target, c.parameterId);
    c.onAssignment (*assignment.getTransform());

    if (c.path == Path::input)
    {
        // The test never calls the assignment itself here; the control passes the value on to it,
        // and the target holds the result when the call returns.
        control->handleInputValue (c.input);
        return target.values[c.parameterId];
    }

    // Added after the setup, so it records just the feedback of the one change below.
    FeedbackRecorder recorder;
    control->addListener (&recorder);
    assignment.parameterChanged (c.parameterId, c.input, nullptr, {});
    // The control outlives the recorder, so it must not keep a pointer to it.
    control->removeListener (&recorder);
    // -1 stands for no feedback at all. Every expected value lies within 0..1, so silence cannot
    // pass for a result.
    return recorder.feedback.empty() ? -1.0f : recorder.feedback.back();
}
} // namespace

TEST (ValueTransformations, TableOfCases)
{
    // Toggle depends on the kind of parameter. With a maximum of 0.8, an input of 1.0 does not
    // flip an on/off parameter, as 1.0 is not 0.8. For a continuous parameter 1.0 is first scaled
    // to 0.8, which is the maximum, and so it flips: from 0 to 1, or from 0.6, which counts as on,
    // to 0. An input of 0.9 scales to 0.72, misses the maximum and keeps the state, but it still
    // writes it as a full 1 or 0, so 0.6 becomes 1.
    const TransformCase cases[] = {
        // name                                                       path  style   control   assignment                                   parameter          current input      expected
        { "default passes 0", in, knob, plain, plain, 0, 0.5f, 0.0f, 0.0f },
        { "default passes 0.3", in, knob, plain, plain, 0, 0.5f, 0.3f, 0.3f },
        { "default passes 1", in, knob, plain, plain, 0, 0.5f, 1.0f, 1.0f },
        { "default feedback passes 0.3", fb, knob, plain, plain, 0, 0.0f, 0.3f, 0.3f },
        { "fader squares its input", in, fader, plain, plain, 0, 0.0f, 0.5f, 0.25f },
        { "fader feedback takes the square root", fb, fader, plain, plain, 0, 0.0f, 0.25f, 0.5f },
        { "curve on the assignment squares", in, knob, plain, curved, 0, 0.0f, 0.5f, 0.25f },
        { "curve on the assignment, feedback", fb, knob, plain, curved, 0, 0.0f, 0.25f, 0.5f },
        { "reverse on control and assignment cancels", in, knob, reversed, reversed, 0, 0.0f, 0.2f, 0.2f },
        { "reverse on both reverses feedback once", fb, knob, reversed, reversed, 0, 0.0f, 0.2f, 0.8f },
        { "reverse on the control alone", in, knob, reversed, plain, 0, 0.0f, 0.2f, 0.8f },
        { "reverse on the control alone, feedback", fb, knob, reversed, plain, 0, 0.0f, 0.8f, 0.2f },
        { "input range: below is clamped", in, knob, plain, inputRange (0.2f, 0.6f), 0, 0.5f, 0.1f, 0.0f },
        { "input range: inside is scaled", in, knob, plain, inputRange (0.2f, 0.6f), 0, 0.5f, 0.4f, 0.5f },
        { "input range: above is clamped", in, knob, plain, inputRange (0.2f, 0.6f), 0, 0.5f, 0.9f, 1.0f },
        { "input range: feedback", fb, knob, plain, inputRange (0.2f, 0.6f), 0, 0.0f, 0.5f, 0.4f },
        { "output range scales", in, knob, plain, outputRange (0.2f, 0.6f), 0, 0.0f, 0.5f, 0.4f },
        { "output range: feedback", fb, knob, plain, outputRange (0.2f, 0.6f), 0, 0.0f, 0.4f, 0.5f },
        { "output range: feedback beyond it is clamped", fb, knob, plain, outputRange (0.2f, 0.6f), 0, 0.0f, 0.9f, 1.0f },
        { "raw above 1 is clamped", in, knob, plain, plain, 0, 0.5f, 1.5f, 1.0f },
        { "raw below 0 is clamped", in, knob, plain, plain, 0, 0.5f, -0.5f, 0.0f },
        { "raw NaN counts as the bottom", in, knob, plain, plain, 0, 0.5f, notANumber, 0.0f },
        { "feedback of NaN shows the bottom", fb, knob, plain, plain, 0, 0.0f, notANumber, 0.0f },
        { "feedback above 1 is clamped", fb, knob, plain, plain, 0, 0.0f, 1.7f, 1.0f },
        { "feedback below 0 is clamped", fb, knob, plain, plain, 0, 0.0f, -0.3f, 0.0f },
        { "empty input range gives the output bottom", in, knob, plain, both (inputRange (0.5f, 0.5f), outputRange (0.2f, 0.9f)), 0, 0.5f, 0.7f, 0.2f },
        { "empty output range feeds back the input bottom", fb, knob, plain, both (outputRange (0.3f, 0.3f), inputRange (0.1f, 0.9f)), 0, 0.0f, 0.3f, 0.1f },
        { "empty ranges on the control", in, knob, both (inputRange (0.4f, 0.4f), outputRange (0.6f, 0.6f)), plain, 0, 0.0f, 0.9f, 0.6f },

        // On/off parameters: getSwitchState compares the value itself.
        { "toggle: a press flips off to on", in, button, plain, toggled, bypassParameterId, 0.0f, 1.0f, 1.0f },
        { "toggle: a press flips on to off", in, button, plain, toggled, bypassParameterId, 1.0f, 1.0f, 0.0f },
        { "toggle: a release keeps the state", in, button, plain, toggled, bypassParameterId, 1.0f, 0.0f, 1.0f },
        { "toggle: 1.0 is not maxOpValue 0.8, no flip", in, button, plain, both (toggled, outputRange (0.0f, 0.8f)), bypassParameterId, 0.0f, 1.0f, 0.0f },
        { "toggle set on the control counts", in, button, toggled, plain, bypassParameterId, 0.0f, 1.0f, 1.0f },
        { "no toggle: 0 is off", in, button, plain, plain, bypassParameterId, 1.0f, 0.0f, 0.0f },
        { "no toggle: anything above 0 is on", in, button, plain, plain, bypassParameterId, 0.0f, 0.01f, 1.0f },

        // Continuous parameters: apply compares the scaled value.
        { "toggle: 1.0 scales to maxOpValue 0.8 and flips on", in, knob, plain, both (toggled, outputRange (0.0f, 0.8f)), 0, 0.0f, 1.0f, 1.0f },
        { "toggle: 1.0 flips a value of 0.6 off", in, knob, plain, both (toggled, outputRange (0.0f, 0.8f)), 0, 0.6f, 1.0f, 0.0f },
        { "toggle: 0.9 scales to 0.72 and keeps on", in, knob, plain, both (toggled, outputRange (0.0f, 0.8f)), 0, 0.6f, 0.9f, 1.0f },
        { "toggle: 0.9 keeps off", in, knob, plain, both (toggled, outputRange (0.0f, 0.8f)), 0, 0.0f, 0.9f, 0.0f },
        { "relative: the first value counts from 0", in, knob, plain, relativeFlag, 0, 0.5f, 0.3f, 0.8f },
        { "relative set on the control counts", in, knob, relativeFlag, plain, 0, 0.5f, 0.3f, 0.8f },

        // Relative encoders, decoded with the moving control's mode.
        { "mode 1: 1 steps up by 1/7", in, knob, encoder (1), plain, 0, 0.5f, byte (1), 0.5f + step / 7 },
        { "mode 1: 7 steps up by one step", in, knob, encoder (1), plain, 0, 0.5f, byte (7), 0.5f + step },
        { "mode 1: 127 steps down by 1/7", in, knob, encoder (1), plain, 0, 0.5f, byte (127), 0.5f - step / 7 },
        { "mode 1: 122 steps down by 6/7", in, knob, encoder (1), plain, 0, 0.5f, byte (122), 0.5f - step * 6 / 7 },
        { "mode 1: 121 changes nothing", in, knob, encoder (1), plain, 0, 0.5f, byte (121), 0.5f },
        { "mode 1: a decrease stops at 0", in, knob, encoder (1), plain, 0, 0.01f, byte (122), 0.0f },
        { "mode 1: an increase stops at 1", in, knob, encoder (1), plain, 0, 0.99f, byte (7), 1.0f },
        { "mode 2: 65 steps up by 1/5", in, knob, encoder (2), plain, 0, 0.5f, byte (65), 0.5f + 0.008f },
        { "mode 2: 63 steps down by 1/5", in, knob, encoder (2), plain, 0, 0.5f, byte (63), 0.5f - 0.008f },
        { "mode 2: 64 changes nothing", in, knob, encoder (2), plain, 0, 0.5f, byte (64), 0.5f },
        { "mode 3: 65 steps down by 1/7", in, knob, encoder (3), plain, 0, 0.5f, byte (65), 0.5f - step / 7 },
        { "mode 3: 71 steps down by one step", in, knob, encoder (3), plain, 0, 0.5f, byte (71), 0.5f - step },
        { "mode 3: 1 steps up by 1/7", in, knob, encoder (3), plain, 0, 0.5f, byte (1), 0.5f + step / 7 },
        { "mode 3: 8 changes nothing", in, knob, encoder (3), plain, 0, 0.5f, byte (8), 0.5f },
        { "mode 3: 30 changes nothing", in, knob, encoder (3), plain, 0, 0.5f, byte (30), 0.5f },
        { "mode 3: 64 changes nothing", in, knob, encoder (3), plain, 0, 0.5f, byte (64), 0.5f },
        { "mode 4 changes nothing", in, knob, encoder (4), plain, 0, 0.5f, byte (1), 0.5f },
        { "a mode on the assignment alone is not decoded", in, knob, plain, encoder (1), 0, 0.5f, byte (1), byte (1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = runCase (c);
        // An input of NaN has to come out as an ordinary number, since a NaN stored in a parameter
        // would spread into later calculations.
        EXPECT_TRUE (std::isfinite (result));
        // The tolerance allows for rounding in divisions by 127 and in square roots, yet is far
        // below the smallest encoder change in the table, 0.04 / 7 or about 0.0057.
        EXPECT_NEAR (result, c.expected, 1.0e-5f);
    }
}

// Relative mode keeps following the change of the transformed value, not the
// value: a control that moves from 0.3 to 0.5 raises the parameter by 0.2.
TEST (ValueTransformations, RelativeFollowsTheChangeFromOneValueToTheNext)
{
    // One object serves all three calls, because it remembers the last transformed value, which
    // starts at 0.
    ControllerTransformOptions transform;
    transform.setRelative (true);

    // The second argument is the parameter's present value: 0.5 + (0.3 - 0) = 0.8.
    EXPECT_NEAR (transform.apply (0.3f, 0.5f), 0.8f, 1.0e-6f);
    EXPECT_NEAR (transform.apply (0.5f, 0.8f), 1.0f, 1.0e-6f);
    // The change is 0.1 - 0.5 = -0.4, and from 0.4 that leads to 0.
    EXPECT_NEAR (transform.apply (0.1f, 0.4f), 0.0f, 1.0e-6f);
}

// A parent whose control has been deleted stops lending its flags and ranges.
TEST (ValueTransformations, ADeletedParentNoLongerCounts)
{
    // Declared outside the block, so it outlives the control that becomes its parent.
    ControllerTransformOptions assignment;

    {
        ControllerTransformOptions control;
        control.setReverse (true);
        control.setToggle (true);
        control.setMaxOpValue (0.5f);
        // From here on the parent's reverse, toggle and maximum count along with the assignment's
        // own settings.
        assignment.setParent (&control);
        EXPECT_NEAR (assignment.toControlValue (0.25f), 1.0f, 1.0e-6f); // 1 - 0.25 = 0.75, above the combined top 0.5
        // The parent's lower maximum of 0.5 does not keep an input of 1.0 from switching on.
        EXPECT_TRUE (assignment.getSwitchState (1.0f, false));
    }

    // The link is cleared when the parent is destroyed; otherwise the calls below would read a
    // dead object.
    EXPECT_EQ (assignment.getParent(), nullptr);
    // Neither the reverse nor the limit of 0.5 applies now, so the value comes back unchanged.
    EXPECT_NEAR (assignment.toControlValue (0.25f), 0.25f, 1.0e-6f);
    // With the parent's toggle still in force, 0.2 would miss the maximum and leave the state off.
    EXPECT_TRUE (assignment.getSwitchState (0.2f, false)); // no toggle: above the threshold is on
}
