#include "ui/cues/CueListRig.h"
#include "SnapshotPagesRig.h"
#include "cues/TempoChangeCue.h"
#include "engine/graph/GraphProcessor.h"
#include "ui/cues/pages/snapshots/TempoCueContent.h"

// The tempo cue's page: its fields, what typed values store, what a refused
// value shows, and a cue set on the page ramping the transport of the suite's
// JACK device.
namespace
{
juce::TextEditor& field (TempoCueContent& page, const juce::String& name)
{
    auto* found = dynamic_cast<juce::TextEditor*> (childNamed (page, name));
    EXPECT_NE (found, nullptr) << name;
    return *found;
}

// Typing into a field as the user does: the text, then Return.
void type (TempoCueContent& page, const juce::String& fieldName, const juce::String& text)
{
    auto& f = field (page, fieldName);
    f.setText (text, true);
    page.textEditorReturnKeyPressed (f);
}
} // namespace

TEST (TempoCueContent, ANewCueShowsItsTempoSignatureAndFadeInTheTabledPlaces)
{
    SnapshotPagesRig rig;
    auto* cue = rig.addCue<TempoChangeCue>();
    TempoCueContent page (cue, rig.data.get());

    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (describeChildren (page), juce::StringArray ({ "labelTempo 3 -3 150 24", "editTempo 11 21 115 24",
                                                             "labelTempo 133 -3 150 24", "editTimeSignUpper 141 21 53 24",
                                                             "labelTimesignDevider 192 21 23 24", "editTimeSignLower 210 21 53 24",
                                                             "labelFadeTime 3 45 150 24", "editFadeTime 11 69 115 24" }));

    const char* shown[][2] = { { "editTempo", "120.0" }, { "editTimeSignUpper", "4" }, { "editTimeSignLower", "4" },
                               { "editFadeTime", "00:00:00" } };
    for (auto& s : shown)
    {
        EXPECT_EQ (field (page, s[0]).getText(), juce::String (s[1])) << s[0];
        EXPECT_FALSE (field (page, s[0]).isMultiLine()) << s[0];
    }

    auto* divider = dynamic_cast<juce::Label*> (childNamed (page, "labelTimesignDevider"));
    ASSERT_NE (divider, nullptr);
    EXPECT_EQ (divider->getText(), "/");
    EXPECT_EQ (divider->getFont().getHeight(), 20.0f);

    // Every caption reads on the page's ground.
    const auto image = ui::paintComponent (page);
    for (auto* child : page.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_TRUE (ui::labelTextFits (*label)) << label->getText();
            EXPECT_GE (ui::strongestContrast (image, label->getBounds().getIntersection (page.getLocalBounds()),
                                              image.getPixelAt (label->getRight() - 2, label->getBottom() - 2)),
                       4.5)
                << label->getText();
        }
}

// Each entry is stored as the cue takes it and the field then shows what the
// cue holds, at once: a refused entry never stands as a value the cue lacks.
TEST (TempoCueContent, TypedValuesAreStoredOrRefusedAndTheFieldShowsWhatTheCueHolds)
{
    struct Case
    {
        const char* field;
        const char* typed;
        float tempo;
        int upper, lower;
        juce::int64 fadeMs;
        const char* shown;
        bool changesProject;
    };

    const Case cases[] = {
        { "editTempo", "1", 1.0f, 4, 4, 0, "1.0", true },
        { "editTempo", "300", 300.0f, 4, 4, 0, "300.0", true },
        { "editTempo", "97.26", 97.26f, 4, 4, 0, "97.3", true },
        { "editTempo", "0.5", 120.0f, 4, 4, 0, "120.0", false },
        { "editTempo", "0", 120.0f, 4, 4, 0, "120.0", false },
        { "editTempo", "x", 120.0f, 4, 4, 0, "120.0", false },
        { "editTempo", "1e39", 120.0f, 4, 4, 0, "120.0", false },
        { "editTempo", "120", 120.0f, 4, 4, 0, "120.0", false },
        { "editTimeSignUpper", "7x", 120.0f, 7, 4, 0, "7", true },
        { "editTimeSignUpper", "0", 120.0f, 4, 4, 0, "4", false },
        { "editTimeSignUpper", "x7", 120.0f, 4, 4, 0, "4", false },
        { "editTimeSignUpper", "99999999999", 120.0f, 4, 4, 0, "4", false },
        { "editTimeSignLower", "64", 120.0f, 4, 64, 0, "64", true },
        { "editTimeSignLower", "-8", 120.0f, 4, 4, 0, "4", false },
        { "editFadeTime", "2", 120.0f, 4, 4, 2000, "00:02:00", true },
        { "editFadeTime", "", 120.0f, 4, 4, 0, "00:00:00", false },
    };

    for (const auto& c : cases)
    {
        SnapshotPagesRig rig;
        auto* cue = rig.addCue<TempoChangeCue>();
        TempoCueContent page (cue, rig.data.get());
        ASSERT_FALSE (rig.project().hasUnsavedChanges());

        type (page, c.field, c.typed);
        const auto what = juce::String (c.field) + " \"" + c.typed + "\"";
        EXPECT_EQ (cue->getTempo(), c.tempo) << what;
        EXPECT_EQ (cue->getTimeSigUpper(), c.upper) << what;
        EXPECT_EQ (cue->getTimeSigLower(), c.lower) << what;
        EXPECT_EQ (cue->getFadeTime(), c.fadeMs) << what;
        EXPECT_EQ (field (page, c.field).getText(), juce::String (c.shown)) << what;
        EXPECT_EQ (rig.project().hasUnsavedChanges(), c.changesProject) << what;
    }
}

// Leaving a field commits it as Return does; a change made to the cue
// elsewhere reaches the page through the cue's change message.
TEST (TempoCueContent, FocusLossCommitsAndTheCuesChangesReachThePage)
{
    SnapshotPagesRig rig;
    auto* cue = rig.addCue<TempoChangeCue>();
    TempoCueContent page (cue, rig.data.get());

    auto& tempo = field (page, "editTempo");
    tempo.setText ("135", true);
    page.textEditorFocusLost (tempo);
    EXPECT_EQ (cue->getTempo(), 135.0f);

    cue->setTimeSigLower (8);
    EXPECT_TRUE (ui::pumpUntil ([&] { return field (page, "editTimeSignLower").getText() == "8"; }));

    // Once the cue is gone the page changes nothing and shows what it showed.
    rig.list->removeCue (cue, true);
    ui::pumpMessages (20);
    type (page, "editTempo", "60");
    EXPECT_EQ (tempo.getText(), "60");
}

// A tempo cue set on the page, fired by the cue engine with the suite's JACK
// device running, ramps the transport over its fade and ends on its tempo.
TEST (TempoCueContent, ACueSetOnThePageBringsTheTransportToItsTempo)
{
    CueListRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto& graph = *rig.data->getAudioCore()->getGraphProcessor();
    graph.setTempoAndTimeSignature (120.0, 4, 4);

    auto* cue = new TempoChangeCue();
    rig.list->insertCue (cue, 0, true);
    {
        TempoCueContent page (cue, rig.data.get());
        type (page, "editTempo", "90");
        type (page, "editFadeTime", "2");
        type (page, "editTimeSignUpper", "3");
    }
    ASSERT_EQ (cue->getTempo(), 90.0f);
    ASSERT_EQ (cue->getFadeTime(), 2000);

    rig.list->fireCue (cue, false);
    EXPECT_TRUE (ui::pumpUntil ([&] { return graph.getTempo() < 119.0 && graph.getTempo() > 90.0; }, 10000))
        << "the tempo ramps, at " << graph.getTempo();
    EXPECT_TRUE (ui::pumpUntil ([&] { return graph.getTempo() == 90.0; }, 20000)) << graph.getTempo();
}
