#include "support/UiTestHarness.h"
#include "ui/toolkit/windows/NameDialog.h"

// The name prompt runs a modal loop; the harness answers it from a posted
// callback, as every later dialog test does.
TEST (NameDialog, OkReturnsTheTypedNameAndEscapeLeavesItAlone)
{
    KS_REQUIRE_DISPLAY();

    juce::String name ("Verse");

    ui::whenModal ([] (juce::Component& modal)
    {
        auto* editor = ui::findChild<juce::TextEditor> (modal);
        ASSERT_NE (editor, nullptr);
        editor->setText ("Chorus 2");
        ui::pressButton (modal, "OK");
    });

    EXPECT_TRUE (askForName ("New Snapshot", "Name", name));
    EXPECT_EQ (name, juce::String ("Chorus 2"));

    ui::whenModal ([] (juce::Component& modal)
    {
        ui::findChild<juce::TextEditor> (modal)->setText ("Bridge");
        ui::pressKey (modal, juce::KeyPress (juce::KeyPress::escapeKey));
    });

    EXPECT_FALSE (askForName ("New Snapshot", "Name", name));
    EXPECT_EQ (name, juce::String ("Chorus 2"));
}

// Callers find the editor by its name, and an empty name is a valid answer
// that the callers check themselves.
TEST (NameDialog, ShowsThePresetNameBoxAndAcceptsAnEmptyNameOnReturn)
{
    KS_REQUIRE_DISPLAY();

    juce::String name ("Verse");
    juce::String title, presetText;
    bool isPassword = true;
    juce::StringArray buttons;

    ui::whenModal ([&] (juce::Component& modal)
    {
        title = modal.getName();
        auto* window = dynamic_cast<juce::AlertWindow*> (&modal);
        ASSERT_NE (window, nullptr);
        auto* editor = window->getTextEditor ("NameBox");
        ASSERT_NE (editor, nullptr);
        presetText = editor->getText();
        isPassword = editor->getPasswordCharacter() != 0;

        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                buttons.add (button->getButtonText());

        editor->setText ({});
        ui::pressKey (modal, juce::KeyPress (juce::KeyPress::returnKey));
    });

    EXPECT_TRUE (askForName ("Rename Global Snapshot", "New Name", name));
    EXPECT_EQ (name, juce::String());
    EXPECT_EQ (title, juce::String ("Rename Global Snapshot"));
    EXPECT_EQ (presetText, juce::String ("Verse"));
    EXPECT_FALSE (isPassword);
    EXPECT_EQ (buttons, juce::StringArray ({ "OK", "Cancel" }));
}

// The same prompt answered through the X server: keys typed into the real
// window and a real click on its button. The user types at once, so the
// name field has the keyboard focus when the window opens, its text selected.
TEST (NameDialog, AnswersRealKeysAndClicks)
{
    KS_REQUIRE_DISPLAY();

    juce::String name ("Verse");

    ui::whenModal ([] (juce::Component& modal)
    {
        ui::pumpUntil ([&] { return modal.isShowing() && ui::findChild<juce::TextEditor> (modal)->hasKeyboardFocus (false); });
        ui::typeKeys (modal, { "I", "n", "t", "r", "o", "Return" });
    });

    EXPECT_TRUE (askForName ("New Snapshot", "Name", name));
    EXPECT_EQ (name, juce::String ("Intro"));

    ui::whenModal ([] (juce::Component& modal)
    {
        ui::pumpUntil ([&] { return modal.isShowing(); });
        ui::findChild<juce::TextEditor> (modal)->setText ("Outro");
        const auto centre = ui::screenCentreOf (*ui::findButton (modal, "Cancel"));
        ui::clickAt (centre.x, centre.y);
    });

    EXPECT_FALSE (askForName ("New Snapshot", "Name", name));
    EXPECT_EQ (name, juce::String ("Intro"));
}
