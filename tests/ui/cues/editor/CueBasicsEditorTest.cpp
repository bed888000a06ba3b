#include "../CueListRig.h"
#include "CueEditorRig.h"
#include "cues/TempoChangeCue.h"
#include "ui/cues/editor/CueBasicsEditor.h"
#include "ui/toolkit/looks/KestrumLook.h"

namespace
{
// Types into the field as the keyboard would, one character at a time; the
// field tells its listeners of each change on the message loop.
void typeInto (juce::TextEditor& field, const juce::String& text)
{
    for (auto c : text)
    {
        field.insertTextAtCaret (juce::String::charToString (c));
        ui::pumpMessages (10);
    }
}

void replaceText (juce::TextEditor& field, const juce::String& text)
{
    field.selectAll();
    field.insertTextAtCaret (text);
    ui::pumpMessages (10);
}
} // namespace

TEST (CueBasicsEditor, LaysOutItsControlsAndShowsGroupModeForGroupsOnly)
{
    CueEditorRig rig;
    auto* group = rig.addGroup();
    CueBasicsEditor page (group, rig.data.get());
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));

    const struct
    {
        const char* name;
        const char* text; // a label's or a toggle's text; null for a field
        juce::Rectangle<int> bounds;
    } controls[] = {
        { "cueNrLabel", "Cue Number:", { 2, 1, 150, 24 } },
        { "editCueNumber", nullptr, { 10, 25, 85, 24 } },
        { "nameLabel", "Name:", { 2, 56, 150, 24 } },
        { "editName", nullptr, { 10, 80, 242, 24 } },
        { "labelFadeTime", "Fade Time:", { 3, 109, 150, 24 } },
        { "editFadeTime", nullptr, { 11, 133, 115, 24 } },
        { "labelPreWait", "Pre Wait:", { 134, 109, 150, 24 } },
        { "editPreWait", nullptr, { 142, 133, 115, 24 } },
        { "labelPostWait", "Post Wait:", { 262, 109, 150, 24 } },
        { "editPostWait", nullptr, { 270, 133, 115, 24 } },
        { "labelGroupMode", "Group Mode:", { 131, 1, 150, 24 } },
        { "groupModeFireAll", "Fire all cues in the group", { 132, 21, 184, 24 } },
        { "groupModeStepIn", "Step in to group", { 132, 45, 150, 24 } },
    };

    for (auto& c : controls)
    {
        auto* child = childNamed (page, c.name);
        ASSERT_NE (child, nullptr) << c.name;
        EXPECT_EQ (child->getBounds(), c.bounds) << c.name;
        EXPECT_TRUE (child->isVisible()) << c.name;

        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_EQ (label->getText(), c.text);
            EXPECT_EQ (label->getFont().getHeight(), 15.0f);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            EXPECT_EQ (button->getButtonText(), c.text);
        }
    }

    EXPECT_NE (dynamic_cast<TimecodeEditor*> (childNamed (page, "editPreWait")), nullptr);
    EXPECT_EQ (page.editName.getTooltip(), "Name of the cue");
    EXPECT_TRUE (page.groupModeFireAll.getToggleState()); // a new group fires all
    EXPECT_FALSE (page.groupModeStepIn.getToggleState());

    // Readable on the stage: every text against the page's ground.
    KestrumLook look;
    page.setLookAndFeel (&look);
    const auto image = ui::paintComponent (page);
    ui::saveImage (image, "cue-basics-page.png");
    EXPECT_TRUE (ui::pixelIs (image, 500, 300, juce::Colour (0xff3b3b3b)));
    for (auto* label : { &page.cueNrLabel, &page.nameLabel, &page.labelFadeTime, &page.labelPreWait, &page.labelGroupMode })
    {
        EXPECT_GE (ui::strongestContrast (image, label->getBounds().reduced (2), juce::Colour (0xff3b3b3b)), 4.5) << label->getName();
        EXPECT_TRUE (ui::labelTextFits (*label)) << label->getName();
    }
    page.setLookAndFeel (nullptr);

    // An action has no group mode.
    auto* comment = rig.add (27);
    CueBasicsEditor actionPage (comment, rig.data.get());
    for (auto* control : std::initializer_list<juce::Component*> { &actionPage.labelGroupMode, &actionPage.groupModeFireAll, &actionPage.groupModeStepIn })
        EXPECT_FALSE (control->isVisible());
}

// Number and name are stored at each keystroke; an emptied name stores ""
// and the field shows the default name.
TEST (CueBasicsEditor, StoresNumberAndNameAtEachKeystroke)
{
    CueEditorRig rig;
    auto* cue = rig.add (20);
    cue->setName ("Lights");
    CueBasicsEditor page (cue, rig.data.get());
    ASSERT_FALSE (cue->getDefaultName().isEmpty());
    EXPECT_EQ (page.editName.getText(), "Lights");

    page.editCueNumber.setText ({}, juce::dontSendNotification);
    typeInto (page.editCueNumber, "1");
    EXPECT_EQ (cue->getCueNumber(), "1");
    typeInto (page.editCueNumber, "2a");
    EXPECT_EQ (cue->getCueNumber(), "12a");

    replaceText (page.editName, "B");
    EXPECT_EQ (cue->getName(), "B");
    replaceText (page.editName, {});
    EXPECT_EQ (cue->getName(), "");
    ASSERT_TRUE (ui::pumpUntil ([&] { return page.editName.getText() == cue->getDefaultName(); }));
    EXPECT_EQ (cue->getName(), ""); // the shown default is not stored
}

// Times are stored on Return (or focus loss) only, read as typed and shown
// back in the time form; the fade field only for cues that fade.
TEST (CueBasicsEditor, StoresATimeOnReturnOnly)
{
    CueEditorRig rig;
    auto* cue = rig.add (22);
    CueBasicsEditor page (cue, rig.data.get());

    const struct
    {
        TimecodeEditor& field;
        const char* typed;
        juce::int64 (Cue::*stored)() const;
        juce::int64 ms;
        const char* shown;
    } cases[] = {
        { page.editPreWait, "1.5", &Cue::getPreWait, 1500, "00:01:50" },
        { page.editPostWait, "01:02:03", &Cue::getPostWait, 62030, "01:02:03" },
        { page.editFadeTime, "2", &Cue::getFadeTime, 2000, "00:02:00" },
        { page.editPreWait, "abc", &Cue::getPreWait, 0, "00:00:00" },
    };

    for (auto& c : cases)
    {
        c.field.setText ({}, juce::dontSendNotification);
        typeInto (c.field, c.typed);
        ui::pumpMessages (20);
        EXPECT_EQ (c.field.getText(), c.typed);
        EXPECT_NE ((cue->*c.stored)(), c.ms) << c.typed;

        page.textEditorReturnKeyPressed (c.field);
        EXPECT_EQ ((cue->*c.stored)(), c.ms) << c.typed;
        ui::pumpMessages (20);
        EXPECT_EQ (c.field.getText(), c.shown);
    }

    // A refresh while a time is half typed (the cue ran) leaves the typing be.
    page.editPreWait.moveCaretToEnd();
    typeInto (page.editPreWait, "7");
    cue->setName ("Tempo");
    ui::pumpMessages (20);
    EXPECT_EQ (page.editPreWait.getText(), "00:00:007");
}

TEST (CueBasicsEditor, EnablesTheFadeTimeOnlyForCuesThatFade)
{
    CueEditorRig rig;
    const struct
    {
        int typeId;
        bool fades;
    } cases[] = { { 0, false }, { 16, false }, { 17, true }, { 18, true }, { 20, true }, { 22, true },
                  { 27, false }, { 31, false }, { 32, false }, { 33, true } };

    for (auto& c : cases)
    {
        auto* cue = rig.add (c.typeId);
        CueBasicsEditor page (cue, rig.data.get());
        EXPECT_EQ (page.editFadeTime.isEnabled(), c.fades) << c.typeId;
    }

    // A group's reads 00:00:00, and Return in it stores nothing.
    auto* group = rig.addGroup();
    CueBasicsEditor page (group, rig.data.get());
    EXPECT_EQ (page.editFadeTime.getText(), "00:00:00");
    replaceText (page.editFadeTime, "5");
    page.textEditorReturnKeyPressed (page.editFadeTime);
    EXPECT_EQ (group->getFadeTime(), 0);
    EXPECT_EQ (page.editFadeTime.getText(), "00:00:00");
}

TEST (CueBasicsEditor, GroupModeButtonsStoreStepInOrFireAll)
{
    CueEditorRig rig;
    auto* group = rig.addGroup();
    CueBasicsEditor page (group, rig.data.get());

    page.groupModeStepIn.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return group->getGroupMode(); }));
    EXPECT_FALSE (page.groupModeFireAll.getToggleState());

    page.groupModeFireAll.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! group->getGroupMode(); }));
    EXPECT_TRUE (page.groupModeFireAll.getToggleState());
    EXPECT_FALSE (page.groupModeStepIn.getToggleState());

    // Clicking the one already on changes nothing: one of them stays on.
    page.groupModeFireAll.triggerClick();
    ui::pumpMessages (50);
    EXPECT_FALSE (group->getGroupMode());
    EXPECT_TRUE (page.groupModeFireAll.getToggleState() != page.groupModeStepIn.getToggleState());

    // A change made elsewhere shows.
    group->setGroupMode (true);
    EXPECT_TRUE (ui::pumpUntil ([&] { return page.groupModeStepIn.getToggleState(); }));
}

// With real keys in a real window: typing a time changes nothing, clicking
// into another field stores it.
TEST (CueBasicsEditor, LeavingATimeFieldStoresItsTime)
{
    KS_REQUIRE_DISPLAY();
    CueEditorRig rig;
    auto* cue = rig.add (27);
    CueBasicsEditor page (cue, rig.data.get());
    KestrumLook look;
    ui::TestWindow window (page, &look);

    const auto preWait = ui::screenCentreOf (page.editPreWait);
    ui::clickAt (preWait.x, preWait.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return page.editPreWait.hasKeyboardFocus (true); }));
    page.editPreWait.selectAll();
    ui::typeKeys (page, { "1", "period", "5" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return page.editPreWait.getText() == "1.5"; }));
    ui::pumpMessages (50);
    EXPECT_EQ (cue->getPreWait(), 0);

    const auto postWait = ui::screenCentreOf (page.editPostWait);
    ui::clickAt (postWait.x, postWait.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue->getPreWait() == 1500; }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return page.editPreWait.getText() == "00:01:50"; }));

    // Return stores the time typed into the focused field.
    page.editPostWait.selectAll();
    ui::typeKeys (page, { "2", "Return" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return cue->getPostWait() == 2000; }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return page.editPostWait.getText() == "00:02:00"; }));
}
