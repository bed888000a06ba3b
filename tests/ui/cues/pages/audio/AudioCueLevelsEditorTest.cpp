/*
 * Checks the levels page of an audio cue and of a fade cue: where its strips sit, how a fader move
 * reaches the cue's level matrix, and how a fade picks the cue it acts on. Each test adds cues to
 * the rig's list, builds a page on one of them, then drives its controls and reads the result back
 * from the cue or from the strip's label. Slider and combo box changes are sent synchronously and
 * checked at once, while button clicks need the message loop to run first.
 */
#include "AudioCuePagesRig.h"
#include "support/ChangeCount.h"
#include "ui/cues/pages/audio/AudioCueLevelsEditor.h"

using AudioCueLevelsEditorTest = AudioCuePagesRig;

TEST_F (AudioCueLevelsEditorTest, StripsStandSideBySideBelowTheTargetInFadeMode)
{
    auto* audio = add<AudioCue>();
    auto* fade = add<AudioFadeCue>();

    for (const bool fadeMode : { false, true })
    {
        SCOPED_TRACE (fadeMode ? "fade mode" : "level mode");
        AudioCueLevelsEditor page (fadeMode ? (Cue*) fade : (Cue*) audio, data.get(), fadeMode);
        // Fade mode moves the strips down 26 px to make room for the target row. Their bottom edge
        // stays at 396, so the height drops from 392 to 366.
        const auto top = fadeMode ? 30 : 4;

        auto* master = page.findChildWithID ("GrandMaster");
        ASSERT_NE (master, nullptr);
        EXPECT_EQ (master->getBounds(), juce::Rectangle<int> (4, top, 52, 396 - top));

        for (int k = 0; k < 8; ++k)
        {
            // The ID carries the pair's first channel counted from 0, the label counts from 1: k =
            // 3 is "ChMaster6" at x 217, labelled "7/8". Strips are 52 wide at a pitch of 44, so
            // neighbours overlap by 8 px.
            auto* strip = page.findChildWithID ("ChMaster" + juce::String (2 * k));
            ASSERT_NE (strip, nullptr) << k;
            EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (85 + 44 * k, top, 52, 396 - top));
            EXPECT_EQ (page.getPairStrip (k).channelLabel.getText(), juce::String (2 * k + 1) + "/" + juce::String (2 * k + 2));
        }

        EXPECT_EQ (page.cmbTarget.isVisible(), fadeMode);
        EXPECT_EQ (page.labelTarget.isVisible(), fadeMode);
        EXPECT_EQ (page.stopAfterFadeBtn.isVisible(), fadeMode);
        EXPECT_EQ (page.getMasterStrip().channelLabel.getText(), "Master");

        ui::saveImage (paintOnGround (page), fadeMode ? "cue-page-audio-levels-fade.png" : "cue-page-audio-levels-page.png");
    }
}

TEST_F (AudioCueLevelsEditorTest, FadersWriteTheMatrixAndShowDecibels)
{
    auto* audio = add<AudioCue>();
    AudioCueLevelsEditor page (audio, data.get(), false);
    auto& pair = page.getPairStrip (0);
    auto& fader = pair.masterFader;

    EXPECT_EQ (fader.getMinimum(), 0.0);
    EXPECT_EQ (fader.getMaximum(), 2.0);
    // A skew below 1 gives the low gains more of the travel: gain 1.0 sits at 0.5^0.3, about 81 %
    // of the way up.
    EXPECT_EQ (fader.getSkewFactor(), 0.3);
    EXPECT_EQ (fader.getDoubleClickReturnValue(), 1.0);
    EXPECT_TRUE (fader.isDoubleClickReturnEnabled());
    EXPECT_EQ (fader.getTooltip(), "Output 1/2");
    EXPECT_EQ (page.getMasterStrip().masterFader.getTooltip(), "Master Volume");

    const struct
    {
        double gain;
        // The text is 20 * log10 (gain), so doubling adds 6.02 dB; a gain of 0 has no finite value
        // and reads "-oo".
        const char* text;
    } levels[] = { { 2.0, "6.02dB" }, { 1.0, "0.00dB" }, { 0.5, "-6.02dB" }, { 0.0, "-oodB" } };

    for (const auto& l : levels)
        EXPECT_EQ (AudioCueLevelChannel::formatLevel (l.gain), l.text);

    // A pair fader writes both channels of its pair and nothing else.
    page.getPairStrip (1).masterFader.setValue (2.0, juce::sendNotificationSync);
    // Pair 1 holds channels 2 and 3; channels 1 and 4 are its neighbours on either side and must
    // keep their 1.0.
    auto* matrix = audio->getLevels();
    EXPECT_FLOAT_EQ (matrix->getLevel (2), 2.0f);
    EXPECT_FLOAT_EQ (matrix->getLevel (3), 2.0f);
    EXPECT_FLOAT_EQ (matrix->getLevel (1), 1.0f);
    EXPECT_FLOAT_EQ (matrix->getLevel (4), 1.0f);
    EXPECT_EQ (page.getPairStrip (1).valueLabel.getText(), "6.02dB");
    EXPECT_TRUE (projectChanged());

    page.getMasterStrip().masterFader.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (matrix->getMasterLevel(), 0.0);
    EXPECT_EQ (page.getMasterStrip().valueLabel.getText(), "-oodB");

    // A matrix whose two channels of a pair differ shows the first one's.
    matrix->setLevel (6, 0.5, false);
    // Channels 6 and 7 form pair 3. Showing the second one instead would give "6.02dB".
    matrix->setLevel (7, 2.0, false);
    page.refresh();
    EXPECT_EQ (page.getPairStrip (3).valueLabel.getText(), "-6.02dB");
}

TEST_F (AudioCueLevelsEditorTest, AFadeChoosesItsTargetAmongTheListsAudioCuesAndCopiesItsLevels)
{
    auto* first = add<AudioCue> (nullptr, "First");
    auto* group = add<CueGroup> (nullptr, "Group");
    auto* inner = add<AudioCue> (group, "Inner");
    add<AudioStopCue>();
    auto* last = add<AudioCue> (nullptr, "Last");
    inner->getLevels()->setMasterLevel (0.25);
    inner->getLevels()->setLevel (0, 1.5, false);

    auto* fade = add<AudioFadeCue>();
    // Differs from the target's 0.25, so the copy made on choosing the target can be told from the
    // fade's own level.
    fade->getLevels()->setMasterLevel (2.0);
    AudioCueLevelsEditor page (fade, data.get(), true);

    juce::StringArray shown;
    for (int i = 0; i < page.cmbTarget.getNumItems(); ++i)
        shown.add (page.cmbTarget.getItemText (i));
    EXPECT_EQ (shown, juce::StringArray ({ "First", "Inner", "Last" })) << "audio cues only, depth first";
    // A combo box reports ID 0 when nothing is selected.
    EXPECT_EQ (page.cmbTarget.getSelectedId(), 0);

    page.cmbTarget.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (fade->getTargetCueId(), inner->getUid());
    EXPECT_EQ (fade->getLevels()->getMasterLevel(), 0.25) << "the target's levels replace the fade's";
    EXPECT_TRUE (projectChanged());
    EXPECT_TRUE (ui::pumpUntil ([&] { return page.getPairStrip (0).valueLabel.getText() == AudioCueLevelChannel::formatLevel (1.5); }));

    // "Stop cue after fade" is stored and announced.
    ChangeCount announced (*fade);
    // Drops what was counted so far, so that the click alone accounts for the one change expected
    // below.
    announced.take();
    page.stopAfterFadeBtn.triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return fade->getFadeAndStop(); }));
    EXPECT_EQ (announced.take(), 1);

    // A deleted target selects nothing; the faders still edit the fade's own
    // levels.
    group->removeCue (inner, true);
    page.refresh();
    EXPECT_EQ (page.cmbTarget.getSelectedId(), 0);
    EXPECT_EQ (page.cmbTarget.getNumItems(), 2);
    // Channel 0 still held the 1.5 copied from "Inner".
    page.getPairStrip (0).masterFader.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (fade->getLevels()->getLevel (0), 0.5f);
    juce::ignoreUnused (first, last);

    // A fade outside any list is offered nothing.
    AudioFadeCue loose;
    AudioCueLevelsEditor loosePage (&loose, data.get(), true);
    EXPECT_EQ (loosePage.cmbTarget.getNumItems(), 0);
    EXPECT_EQ (loosePage.cmbTarget.getTextWhenNoChoicesAvailable(), "(no choices)");
}
