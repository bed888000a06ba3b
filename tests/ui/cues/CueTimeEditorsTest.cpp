/*
 * Checks how cue times are read from typed text, shown again and edited in a drop-down editor.
 * Text becomes whole milliseconds through parseCueTime, and formatCueTime turns those back into
 * colon-separated fields ending in hundredths of a second. The editor is given a cue and a mode,
 * which picks the one time its field shows and sets. An edit may reach the cue only once messages
 * are handled, so the tests pump until the expected value appears.
 */
#include "cues/CommentCue.h"
#include "support/UiTestHarness.h"
#include "ui/cues/CueTimeEditors.h"

#include <gtest/gtest.h>

TEST (ParseCueTime, ReadsSecondsAndFieldsWithinTheRangeOfCueTimes)
{
    // Fields count from the right: hundredths, seconds, minutes, hours. "01:02:03" is 60000 + 2000
    // + 30 = 62030, while a number without a colon is seconds. Only the sum is limited, not each
    // field: "2:-50" is 2000 - 500 = 1500. "1e400" overflows a double and reads as 0, like "inf",
    // not as the longest time.
    const struct
    {
        const char* text;
        juce::int64 ms;
    } cases[] = {
        { "1.5", 1500 }, { "0.25", 250 }, { "2", 2000 }, { "90", 90000 }, { " 1.5s", 1500 },
        { "01:02:03", 62030 }, { "12:5", 12050 }, { "1:02:03:04", 3723040 }, { "0:90:00", 90000 },
        { "1:50", 1500 }, { "00:01:50", 1500 }, { "90:00", 90000 }, { "1:00:00:00", 3600000 },
        { "7:1:00:00:00", 3600000 }, // what stands before the hours is ignored
        { "", 0 }, { ":", 0 }, { "abc", 0 }, { "a:b", 0 },
        // Never below zero: a negative time would count backwards.
        { "-5", 0 }, { "-1:00", 0 }, { "1:-200", 0 }, { "2:-50", 1500 },
        // Never beyond the longest time a cue keeps, however large the text.
        { "596:31:23:64", 2147483640 }, { "596:31:23:65", 2147483647 }, { "999999:00:00:00", 2147483647 },
        { "99999999999999999999999:00", 2147483647 }, { "-99999999999999999999999:00:00:00", 0 },
        { "2147483.647", 2147483647 }, { "1e300", 2147483647 }, { "1e400", 0 }, { "-1e300", 0 },
        { "nan", 0 }, { "inf", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseCueTime (c.text), c.ms) << '"' << c.text << '"';
}

// A time typed in hours reads back as typed: the shown text keeps its hours.
TEST (ParseCueTime, ReadsBackWhatTheCueTimeShows)
{
    // Multiples of 10 only, since the text shows nothing finer than hundredths: 1505 could not
    // come back whole. 90000000 is 25 hours, which must not wrap at a day.
    for (juce::int64 ms : { 0LL, 1500LL, 62030LL, 3599990LL, 3600000LL, 3723040LL, 90000000LL })
        EXPECT_EQ (parseCueTime (formatCueTime (ms)), ms) << formatCueTime (ms);

    EXPECT_EQ (formatCueTime (parseCueTime ("1:00:00:00")), "1:00:00:00");
}

TEST (DropDownTimeEditor, ShowsTheTimeOfItsModeInOneField)
{
    CommentCue cue;
    cue.setPreWait (1500);
    cue.setPostWait (62030);
    cue.setFadeTime (3723040);

    const struct
    {
        int mode;
        const char* title;
        const char* text;
    } cases[] = { { 0, "Pre Wait Time", "00:01:50" }, { 1, "Post Wait Time", "01:02:03" }, { 2, "Fade Time", "1:02:03:04" } };

    for (const auto& c : cases)
    {
        DropDownTimeEditor editor (&cue, c.mode);
        editor.setSize (100, 50);
        EXPECT_EQ (editor.getTitle().getText(), c.title);
        EXPECT_EQ (editor.getTimeField().getText(), c.text);
        EXPECT_EQ (editor.getTimeField().getBounds(), juce::Rectangle<int> (0, 15, 97, 24)) << c.mode;
        EXPECT_EQ (editor.getTitle().getBounds(), juce::Rectangle<int> (-4, 0, 150, 15));
        EXPECT_EQ (editor.getTimeField().getCaretPosition(), juce::String (c.text).length());

        int visibleFields = 0;

        // Counts by the visible flag, so a hidden field for another mode would not fail the test.
        for (auto* child : editor.getChildren())
            visibleFields += dynamic_cast<TimecodeEditor*> (child) != nullptr && child->isVisible() ? 1 : 0;

        EXPECT_EQ (visibleFields, 1);
        EXPECT_FALSE (editor.isOpaque());
    }

    // Typing sets the time of the mode and no other.
    DropDownTimeEditor postWait (&cue, 1);
    postWait.getTimeField().setText ("2:00", true);
    EXPECT_TRUE (ui::pumpUntil ([&] { return cue.getPostWait() == 2000; }));
    EXPECT_EQ (cue.getPreWait(), 1500);
    EXPECT_EQ (cue.getFadeTime(), 3723040);

    // A cue deleted while its editor is open takes no more edits.
    auto doomed = std::make_unique<CommentCue>();
    DropDownTimeEditor orphan (doomed.get(), 0);
    doomed.reset();
    // No value is left to compare: the test passes if handling the edit does not touch the deleted
    // cue.
    orphan.getTimeField().setText ("5", true);
    ui::pumpMessages (20);
}

// In its call-out, each key typed sets the pre-wait at once, and Return
// closes the call-out with the time applied.
TEST (DropDownTimeEditor, EachKeystrokeSetsTheTimeAndReturnClosesTheCallOut)
{
    KS_REQUIRE_DISPLAY();

    CommentCue cue;
    cue.setPreWait (1500);

    juce::Component host;
    host.setSize (300, 200);
    ui::TestWindow shown (host);

    auto content = std::make_unique<DropDownTimeEditor> (&cue, 0);
    content->setSize (100, 50);
    // Taken before the move, as the call-out then owns the editor; it must not be used once the
    // box is gone.
    auto* editor = content.get();
    juce::Component::SafePointer<juce::CallOutBox> box (
        &juce::CallOutBox::launchAsynchronously (std::move (content), host.getScreenBounds().withSize (40, 20), nullptr));
    ASSERT_TRUE (ui::pumpUntil ([&] { return box != nullptr && box->isShowing(); }));
    EXPECT_EQ (editor->getTimeField().getWidth(), 97);

    const auto field = ui::screenCentreOf (editor->getTimeField());
    ui::clickAt (field.x, field.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor->getTimeField().hasKeyboardFocus (false); }));

    ui::typeKeys (editor->getTimeField(), { "ctrl+a", "BackSpace" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return cue.getPreWait() == 0; }));

    const struct
    {
        const char* key;
        // The field holds "2", "2:", "2:3" and "2:30" in turn, so the 3 first counts as 3
        // hundredths (2030) and then as 30 (2300). The colon leaves the time at 2000; had it been
        // lost, the next key would give "23", or 23000.
        juce::int64 ms;
    } strokes[] = { { "2", 2000 }, { "colon", 2000 }, { "3", 2030 }, { "0", 2300 } };

    for (const auto& stroke : strokes)
    {
        ui::typeKeys (editor->getTimeField(), { stroke.key });
        EXPECT_TRUE (ui::pumpUntil ([&] { return cue.getPreWait() == stroke.ms; })) << stroke.key << ": " << cue.getPreWait();
    }

    ui::typeKeys (editor->getTimeField(), { "Return" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return box == nullptr; }));
    EXPECT_EQ (cue.getPreWait(), 2300);
}
