#include "CuePagesRig.h"
#include "cues/CommentCue.h"
#include "support/ChangeCount.h"
#include "ui/cues/pages/references/CommentCueEditor.h"

// The comment page typed into for real: the keys go through the X server to
// the editor that has the keyboard focus.
TEST (CommentCueEditor, TypingNamesTheCueAtEachKeyAndAnOutsideChangeWaitsForTheFocusToLeave)
{
    KS_REQUIRE_DISPLAY();
    CuePagesRig rig;
    auto* list = rig.manager().addCueList();
    auto* comment = rig.add<CommentCue> (*list);
    comment->setComment ("Old");

    rig.markSaved();
    CommentCueEditor page (comment, rig.data.get());
    auto& editor = named<juce::TextEditor> (page, "commentEditor");
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (5, 24, 267, 24));
    EXPECT_EQ (page.getLocalBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (editor.getText(), "Old");
    EXPECT_FALSE (rig.projectChanged());

    ui::TestWindow window (page);
    ui::clickAt (ui::screenCentreOf (editor).x, ui::screenCentreOf (editor).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.hasKeyboardFocus (true); }));

    // Each key writes the whole text: the name follows the typing. (The
    // count stops listening here: the cue is deleted below.)
    {
        ChangeCount changes (*comment);
        ui::typeKeys (window.window, { "ctrl+a", "H", "i" });
        ASSERT_TRUE (ui::pumpUntil ([&] { return comment->getComment() == "Hi"; }));
        EXPECT_EQ (comment->getDefaultName(), "Hi");
        EXPECT_EQ (comment->getDisplayName(), "Hi");
        EXPECT_GE (changes.take(), 1);
        EXPECT_TRUE (rig.projectChanged());
    }

    // A change from elsewhere while the user types is not shown, and the
    // editor's text wins when the focus leaves it.
    comment->setComment ("Elsewhere");
    ui::pumpMessages (50);
    EXPECT_EQ (editor.getText(), "Hi");
    editor.giveAwayKeyboardFocus();
    ASSERT_TRUE (ui::pumpUntil ([&] { return comment->getComment() == "Hi"; }));

    // Without the focus, the page follows the cue.
    comment->setComment ("Later");
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.getText() == "Later"; }));

    // Clearing stores an empty comment and with it an empty default name.
    ui::clickAt (ui::screenCentreOf (editor).x, ui::screenCentreOf (editor).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.hasKeyboardFocus (true); }));
    ui::typeKeys (window.window, { "ctrl+a", "BackSpace" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return comment->getComment().isEmpty(); }));
    EXPECT_EQ (comment->getDefaultName(), "");

    // A cue gone leaves the page typing into nothing.
    list->removeCue (comment, true);
    ui::typeKeys (window.window, { "x" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.getText() == "x"; }));
}
