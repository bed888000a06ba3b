/*
 * Drives controls of a test controller and watches them through followers that record what they
 * get. A value given to handleInputValue passes the control's transform and reaches the followers
 * as input, while sendValue reaches them as feedback, and the recorders keep the two apart. The
 * later tests cover what a style does to the transform, where a parameter name comes from and what
 * an assignment does once its control is deleted.
 */
#include "ControlFixtures.h"
#include "control/maps/ControlAssignment.h"

#include <gtest/gtest.h>

// A control's input path, its followers and its style.

TEST (Control, InputReachesEveryFollowerAndTurnsEchoOnAfterThem)
{
    TestController controller;
    auto* control = controller.addNewControl (KsControl::fader);
    FeedbackRecorder first, second;
    control->addListener (&first);
    control->addListener (&second);
    control->addListener (&second); // listed once

    // Starts as true, so only a call of the probe during the walk can make it false.
    bool echoDuringFirstInput = true;
    second.onFeedback = nullptr;
    EXPECT_FALSE (control->getTransform().getEchoFeedback());

    struct EchoProbe : ControlListener
    {
        bool* seen;
        void controlValueChanged (float, KsControl* c) override { *seen = c->getTransform().getEchoFeedback(); }
        juce::String getAssignedName() override { return {}; }
    } probe;
    probe.seen = &echoDuringFirstInput;
    control->addListener (&probe);

    control->handleInputValue (0.5f);

    // The fader curve squares the input, 0.5 * 0.5 = 0.25, and the single entry in second shows
    // that adding it twice had no effect.
    EXPECT_EQ (first.inputs, (std::vector<float> { 0.25f }));
    EXPECT_EQ (second.inputs, (std::vector<float> { 0.25f }));
    EXPECT_FALSE (echoDuringFirstInput); // followers still see the control as never moved
    EXPECT_TRUE (control->getTransform().getEchoFeedback());

    control->removeListener (&probe);
    control->removeListener (&second);
    // Feedback skips the input curve: 0.7 arrives as 0.7, not 0.49.
    control->sendValue (0.7f);
    EXPECT_EQ (first.feedback, (std::vector<float> { 0.7f }));
    EXPECT_TRUE (second.feedback.empty());
}

// Followers may leave during the walk, themselves or others; the walk goes on
// over those that remain.
TEST (Control, FollowersThatLeaveDuringTheWalkAreSkippedSafely)
{
    TestController controller;
    auto* control = controller.addNewControl();
    FeedbackRecorder a, b, c;

    struct Leaver : FeedbackRecorder
    {
        KsControl* control = nullptr;
        std::vector<ControlListener*> toRemove;
        void controlValueChanged (float value, KsControl* c) override
        {
            // Recorded before any removal, so the leaver's own input counts although it then
            // leaves the list.
            FeedbackRecorder::controlValueChanged (value, c);

            for (auto* l : toRemove)
                control->removeListener (l);
        }
    } leaver;

    leaver.control = control;
    leaver.toRemove = { &leaver, &b };

    // The leaver is added last, yet b must hear nothing: the walk has to reach the leaver before
    // b, as it does when running from the last follower to the first.
    for (ControlListener* l : std::initializer_list<ControlListener*> { &a, &b, &c, &leaver })
        control->addListener (l);

    control->handleInputValue (0.4f);

    EXPECT_EQ (leaver.inputs.size(), 1u);
    EXPECT_TRUE (b.inputs.empty());
    EXPECT_FALSE (a.inputs.empty());
    EXPECT_FALSE (c.inputs.empty());
    EXPECT_TRUE (control->hasListeners());
}

TEST (Control, FaderStyleSquaresAndNeverToggles)
{
    TestController controller;
    auto* control = controller.addNewControl();
    // Set by hand first, so that the checks show the button style keeping the toggle and the fader
    // style clearing it.
    control->getTransform().setToggle (true);

    control->setControlStyle (KsControl::button);
    EXPECT_TRUE (control->getTransform().getToggle());
    EXPECT_FALSE (control->getTransform().getExpCurve());

    control->setControlStyle (KsControl::fader);
    EXPECT_FALSE (control->getTransform().getToggle());
    EXPECT_TRUE (control->getTransform().getExpCurve());

    // Leaving the fader style keeps the curve; the user may have wanted it.
    control->setControlStyle (KsControl::knob);
    EXPECT_TRUE (control->getTransform().getExpCurve());
}

TEST (Control, AssignedParameterNameIsTheFirstNonEmptyAnswer)
{
    TestController controller;
    auto* control = controller.addNewControl();
    FeedbackRecorder editorRow, named, alsoNamed;
    named.assignedName = "Cutoff";
    alsoNamed.assignedName = "Resonance";

    EXPECT_EQ (control->getAssignedParameterName(), "");

    // The editor row answers with an empty name and is passed over. Of the two that have one, the
    // earlier added wins, so this query follows the order of adding.
    control->addListener (&editorRow);
    control->addListener (&named);
    control->addListener (&alsoNamed);
    EXPECT_EQ (control->getAssignedParameterName(), "Cutoff");
}

// Assignments hold their control weakly: deleting the control leaves them
// silent, and nothing is told.
TEST (Control, DeletingAControlLeavesItsAssignmentsSilent)
{
    TestController controller;
    auto* control = controller.addNewControl();
    TestControllable target;
    ControlAssignment assignment (control, &target, 3);

    controller.deleteControl (control);
    EXPECT_EQ (assignment.getControl().get(), nullptr);
    EXPECT_EQ (controller.getNumControls(), 0);

    // With the control gone, neither a change nor a new attach may reach for it, and the attach
    // must not list the assignment a second time.
    assignment.parameterChanged (3, 0.5f, nullptr, "0.50");
    assignment.attach();
    EXPECT_EQ (target.getAssignments().size(), 1); // still listed until its map removes it
    assignment.detach();
    EXPECT_TRUE (target.getAssignments().isEmpty());
}
