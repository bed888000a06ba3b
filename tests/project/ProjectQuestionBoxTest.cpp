/*
 * Opens the real question box and presses "No" from a timer callback, which runs while the
 * question waits for its answer. The callback notes the box's title and button texts, and the
 * checks follow once the call has returned.
 */
#include "project/ProjectDialogs.h"
#include "support/MissingDependency.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

// The default "Save Project?" question is a real modal box on screen; the
// user's click comes back as the answer.
TEST (ProjectQuestionBox, TheSaveQuestionShowsYesNoAndCancelAndAnswersTheClick)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        KS_MISSING_DEPENDENCY() << "needs a display (run under Xvfb)";

    juce::String title;
    juce::StringArray buttons;

    // Has to be scheduled before the question, which holds up this function until it is answered.
    // That wait also keeps the locals captured by reference alive.
    juce::Timer::callAfterDelay (300, [&]
    {
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());

        if (box == nullptr)
            return;

        title = box->getName();
        juce::Button* no = nullptr;

        for (auto* child : box->getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child))
            {
                buttons.add (button->getButtonText());

                if (button->getButtonText() == "No")
                    no = button;
            }
        }

        // The click is posted, not run on the spot.
        if (no != nullptr)
            no->triggerClick();
    });

    const auto answer = ProjectDialogs::askYesNoCancel ("Save Project?", "Do you want to save the changes to the current project?");

    EXPECT_EQ (title, "Save Project?");
    EXPECT_EQ (buttons, juce::StringArray ("Yes", "No", "Cancel"));
    EXPECT_EQ (answer, ProjectDialogs::Answer::no);
}
