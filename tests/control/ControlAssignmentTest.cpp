#include "ControlFixtures.h"
#include "control/maps/ControlAssignment.h"

#include <gtest/gtest.h>

#include <memory>

// The two paths through an assignment: a control move to its parameter, and a
// parameter change back to its control.

// A change is echoed to the control that caused it only once that control has
// produced a value; any other source always gets feedback, mapped back
// through the inverse transformation.
TEST (AssignmentFeedback, EchoFollowsTheSourceAndTheControlsEchoFlag)
{
    enum class Source
    {
        ownControl,
        otherControl,
        none
    };

    struct Case
    {
        const char* name;
        Source source;
        bool echo;
        bool sent;
    };

    const Case cases[] = {
        { "own control, never moved: nothing", Source::ownControl, false, false },
        { "own control, moved before: echoed", Source::ownControl, true, true },
        { "another control: sent", Source::otherControl, false, true },
        { "no control (the plug-in, a setter): sent", Source::none, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestController controller;
        auto* fader = controller.addNewControl (KsControl::fader);
        auto* other = controller.addNewControl();
        fader->getTransform().setEchoFeedback (c.echo);

        TestControllable target;
        ControlAssignment assignment (fader, &target, 5);
        FeedbackRecorder recorder;
        fader->addListener (&recorder);
        controller.shownTexts.clear();

        auto* source = c.source == Source::ownControl ? fader : c.source == Source::otherControl ? other : nullptr;
        target.values[5] = 0.25f;
        target.notifyParameterChanged (5, 0.25f, source);
        target.notifyParameterChanged (6, 0.75f, nullptr); // another parameter: never this control's business
        pumpMessages();

        if (c.sent)
        {
            EXPECT_EQ (recorder.feedback, (std::vector<float> { 0.5f })); // the fader's inverse curve
            ASSERT_EQ (controller.shownTexts.size(), 1u);
            EXPECT_EQ (controller.shownTexts[0].first, fader);
            EXPECT_EQ (controller.shownTexts[0].second, "0.25");
        }
        else
        {
            EXPECT_TRUE (recorder.feedback.empty());
            EXPECT_TRUE (controller.shownTexts.empty());
        }

        fader->removeListener (&recorder);
    }
}

// A fader moved by hand: the value reaches the parameter, the plug-in
// announces it, and every control of that parameter shows it, the fader
// itself too, because its move turned its echo on before the dispatch.
TEST (AssignmentFeedback, AMoveComesBackToEveryControlOfTheParameter)
{
    TestController controller;
    auto* fader = controller.addNewControl (KsControl::fader);
    auto* knob = controller.addNewControl();
    TestControllable plugin;
    plugin.announceChanges = true;

    ControlAssignment byFader (fader, &plugin, 2);
    ControlAssignment byKnob (knob, &plugin, 2);
    FeedbackRecorder faderShows, knobShows;
    fader->addListener (&faderShows);
    knob->addListener (&knobShows);

    fader->handleInputValue (0.5f);
    ASSERT_EQ (plugin.calls.size(), 1u);
    EXPECT_EQ (plugin.calls[0].source, fader);
    EXPECT_FLOAT_EQ (plugin.values[2], 0.25f);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! knobShows.feedback.empty() && ! faderShows.feedback.empty(); }));
    EXPECT_FLOAT_EQ (knobShows.feedback.back(), 0.25f);
    EXPECT_FLOAT_EQ (faderShows.feedback.back(), 0.5f);

    fader->removeListener (&faderShows);
    knob->removeListener (&knobShows);
}

TEST (AssignmentLifecycle, AttachingShowsThePresentValueAndListsOnce)
{
    TestController controller;
    auto* control = controller.addNewControl();
    FeedbackRecorder recorder;
    control->addListener (&recorder);

    TestControllable target;
    target.values[9] = 0.6f;

    ControlAssignment assignment (control, &target, 9);
    EXPECT_EQ (recorder.feedback, (std::vector<float> { 0.6f }));
    EXPECT_EQ (controller.assignedControls, (std::vector<KsControl*> { control }));
    EXPECT_EQ (assignment.getControllableId(), "Processor7");

    assignment.attach();
    EXPECT_EQ (target.getAssignments().size(), 1);
    EXPECT_EQ (recorder.feedback.size(), 2u); // every attach shows the value again

    // The id text is refreshed from the controllable at each attach.
    target.idText = "Processor8";
    EXPECT_EQ (control->getAssignedParameterName(), "Param 9");
    assignment.detach();
    EXPECT_TRUE (target.getAssignments().isEmpty());
    EXPECT_EQ (control->getAssignedParameterName(), "");
    assignment.attach();
    EXPECT_EQ (assignment.getControllableId(), "Processor8");

    control->removeListener (&recorder);
}

// A control that decodes an encoder passes its mode to new assignments, and
// the flags that make no sense for encoder steps start cleared.
TEST (AssignmentLifecycle, AnEncoderControlGivesItsModeToNewAssignments)
{
    TestController controller;
    auto* encoder = controller.addNewControl();
    encoder->getTransform().setRelativeInputMode (3);
    TestControllable target;

    ControlAssignment assignment (encoder, &target, 1);
    EXPECT_EQ (assignment.getTransform()->getRelativeInputMode(), 3);
    EXPECT_FALSE (assignment.getTransform()->getReverse());
    EXPECT_FALSE (assignment.getTransform()->getToggle());
    EXPECT_FALSE (assignment.getTransform()->getRelative());
    EXPECT_FALSE (assignment.getTransform()->getExpCurve());
    EXPECT_EQ (assignment.getTransform()->getParent(), &encoder->getTransform());

    // A position that means "no change" still sets the parameter, with its
    // present value.
    target.values[1] = 0.3f;
    encoder->handleInputValue (40.0f / 127.0f);
    ASSERT_EQ (target.calls.size(), 1u);
    EXPECT_FLOAT_EQ (target.calls[0].value, 0.3f);
}

TEST (AssignmentLifecycle, AssignedNamesComeFromTheControllable)
{
    TestController controller;
    auto* control = controller.addNewControl();
    TestControllable target;

    ControlAssignment toBypass (control, &target, bypassParameterId);
    EXPECT_EQ (toBypass.getAssignedName(), ""); // processor functions have no parameter names
    EXPECT_EQ (control->getAssignedParameterName(), "");

    ControlAssignment toParameter (control, &target, 12);
    EXPECT_EQ (toParameter.getAssignedName(), "Param 12");
    EXPECT_EQ (control->getAssignedParameterName(), "Param 12");
}

TEST (AssignmentLifecycle, WithoutAControlAnAssignmentDrivesNothing)
{
    TestControllable target;
    ControlAssignment assignment (nullptr, &target, 4);

    EXPECT_EQ (assignment.getControllableId(), "Processor7");
    EXPECT_TRUE (target.getAssignments().isEmpty());
    assignment.parameterChanged (4, 1.0f, nullptr, "on");

    juce::ValueTree tree ("Assignment");
    assignment.saveState (tree);
    EXPECT_EQ (tree.getNumProperties(), 0);
}

TEST (AssignmentLifecycle, MatchingByControlIdTextAndParameter)
{
    TestController controller;
    auto* control = controller.addNewControl();
    auto* other = controller.addNewControl();
    TestControllable target;
    ControlAssignment assignment (control, &target, 4);

    EXPECT_TRUE (assignment.matches (control, "Processor7", 4));
    EXPECT_FALSE (assignment.matches (other, "Processor7", 4));
    EXPECT_FALSE (assignment.matches (control, "processor7", 4)); // case counts
    EXPECT_FALSE (assignment.matches (control, "Processor7", 5));
    EXPECT_TRUE (assignment.matchesParameter ("Processor7", 4));
    EXPECT_TRUE (assignment.isControl (control));

    ControlAssignment orphan (nullptr, &target, 4);
    EXPECT_TRUE (orphan.matches (nullptr, "Processor7", 4)); // both null count as the same
}
