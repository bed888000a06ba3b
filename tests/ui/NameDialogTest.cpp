#include "support/UiTestHarness.h"
#include "ui/toolkit/NameDialog.h"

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
