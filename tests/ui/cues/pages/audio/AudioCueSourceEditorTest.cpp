#include "AudioCuePagesRig.h"
#include "support/HangWatchdog.h"
#include "ui/cues/CueListRig.h"
#include "ui/cues/pages/audio/AudioCueSourceEditor.h"

#include <sys/stat.h>

using AudioCueSourceEditorTest = AudioCuePagesRig;

TEST_F (AudioCueSourceEditorTest, LaysOutItsControlsAndShowsTheCue)
{
    auto* cue = addAudio (audiocuetest::makeSoxFile (folder, "long.flac", 75.5, "sine 440"));
    cue->setLooping (true);
    AudioCueSourceEditor page (cue, data.get());

    const struct
    {
        juce::Component& child;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { page.playStopButton, { 7, 3, 26, 26 } },       { page.selectFileButton, { 41, 4, 107, 24 } },
        { page.filePathLabel, { 161, 4, 386, 24 } },     { page.startTimeLabel, { 40, 32, 80, 24 } },
        { page.endTimeLabel, { 152, 32, 80, 24 } },      { page.btnLoop, { 407, 32, 62, 24 } },
        { page.btnStopOther, { 469, 32, 123, 24 } },     { page.audioCueThumbnail, { 4, 59, 592, 341 } },
    };

    for (const auto& l : layout)
        EXPECT_EQ (l.child.getBounds(), l.bounds) << l.child.getName();

    EXPECT_EQ (page.selectFileButton.getButtonText(), "Audio File");
    EXPECT_EQ (page.btnLoop.getButtonText(), "Loop");
    EXPECT_EQ (page.btnStopOther.getButtonText(), "Stop Other Cues");
    EXPECT_EQ (page.filePathLabel.getText(), cue->getAudioFileName());
    EXPECT_EQ (page.startTimeLabel.getText(), "00:00:00");
    EXPECT_EQ (page.endTimeLabel.getText(), "01:15:50");
    EXPECT_TRUE (page.btnLoop.getToggleState());
    EXPECT_FALSE (page.btnStopOther.getToggleState());
    EXPECT_NE (cue->getPlayer(), nullptr) << "an existing file gets a player";

    page.btnStopOther.triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return cue->getStopOthers() && page.btnStopOther.getToggleState(); }));
    EXPECT_TRUE (projectChanged());

    ASSERT_TRUE (ui::pumpUntil ([&] { return page.audioCueThumbnail.getThumbnail().isFullyLoaded(); }, 20000));
    ui::saveImage (paintOnGround (page), "cue-page-audio-source-page.png");
}

// Typed start and end times move the points through their bounds; text that
// reads as no time is put back.
TEST_F (AudioCueSourceEditorTest, TypedTimesMoveThePointsAndOtherTextIsPutBack)
{
    auto* cue = addAudio (sine ("typed.wav", 2.5));
    AudioCueSourceEditor page (cue, data.get());

    const struct
    {
        juce::Label& label;
        const char* typed;
        const char* shown;
        double in, out;
    } cases[] = {
        { page.startTimeLabel, "00:01:00", "00:01:00", 1.0, 2.5 }, { page.startTimeLabel, "abc", "00:01:00", 1.0, 2.5 },
        { page.endTimeLabel, "00:02:00", "00:02:00", 1.0, 2.0 },   { page.endTimeLabel, "", "00:02:00", 1.0, 2.0 },
        { page.endTimeLabel, "00:00:50", "00:01:00", 1.0, 1.0 },   { page.endTimeLabel, "01:00:00", "00:02:50", 1.0, 2.5 },
        { page.startTimeLabel, "00:09:00", "00:02:50", 2.5, 2.5 }, { page.startTimeLabel, "0.5", "00:00:50", 0.5, 2.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        c.label.setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (c.label.getText(), c.shown);
        EXPECT_NEAR (cue->getInPoint(), c.in, 1e-9);
        EXPECT_NEAR (cue->getEffectiveOutPoint(), c.out, 1e-9);
    }

    EXPECT_TRUE (projectChanged());
}

// A chosen file that is missing, a folder or cannot be read shows its path
// and why; a pipe in its place is refused without blocking the page.
TEST_F (AudioCueSourceEditorTest, AFileThatCannotPlayShowsItsPathAndProblem)
{
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto gone = folder.getChildFile ("gone.wav");
    const auto replacedByFolder = folder.getChildFile ("intro.wav");
    ASSERT_TRUE (replacedByFolder.createDirectory());

    const struct
    {
        juce::String path, problem;
    } cases[] = {
        { gone.getFullPathName(), "does not exist" },
        { replacedByFolder.getFullPathName(), "is a folder, not an audio file" },
        { pipe.getFullPathName(), "cannot be read" },
        { {}, "No Audio File Selected" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        HangWatchdog watchdog ("showing " + c.path.toStdString());
        auto* cue = add<AudioCue>();
        juce::ValueTree stored ("Cue");
        stored.setProperty ("AudioFileName", c.path, nullptr); // as a project that was moved brings it
        cue->loadState (stored, false);
        AudioCueSourceEditor page (cue, data.get());

        EXPECT_TRUE (page.filePathLabel.getText().contains (c.path)) << page.filePathLabel.getText();
        EXPECT_TRUE (page.filePathLabel.getText().contains (c.problem)) << page.filePathLabel.getText();
        EXPECT_FALSE (cue->isLoaded());
        EXPECT_EQ (page.endTimeLabel.getText(), "00:00:00");

        page.playStopButton.triggerClick(); // no list plays it: nothing happens
        ui::pumpMessages (20);
        EXPECT_FALSE (cue->isPlaying());
    }
}

// A cue outside any list has nobody to fire it: the preview does nothing.
TEST_F (AudioCueSourceEditorTest, WithoutAPlayerOrAListThePreviewDoesNothing)
{
    AudioCue loose;
    AudioCueSourceEditor page (&loose, data.get());
    EXPECT_EQ (page.filePathLabel.getText(), "No Audio File Selected");
    page.playStopButton.triggerClick();
    ui::pumpMessages (20);
    EXPECT_FALSE (loose.isPlaying());
    EXPECT_FALSE (page.playStopButton.getToggleState());
}

// The framework's own file dialog (no desktop dialog is installed here),
// driven as the user would: its title, which files it offers, and the file
// typed into it becomes the cue's.
TEST_F (AudioCueSourceEditorTest, TheChooserOffersAudioFilesAndSetsTheChosenOne)
{
    KS_REQUIRE_DISPLAY();
    const auto file = sine ("chosen.wav", 0.5);
    auto* cue = add<AudioCue>();
    AudioCueSourceEditor page (cue, data.get());

    bool seen = false;
    ui::whenModal ([&] (juce::Component& modal) {
        seen = true;
        EXPECT_EQ (modal.getName(), "Please Select Audio File");
        auto* browser = ui::findChild<juce::FileBrowserComponent> (modal);

        if (browser == nullptr)
        {
            ADD_FAILURE() << "no file browser";
            modal.exitModalState (0);
            return;
        }

        for (const auto* name : { "a.wav", "a.aif", "a.aiff", "a.mp3", "a.flac", "a.txt", "a.ogg" })
        {
            const auto offered = juce::String (name) != "a.txt" && juce::String (name) != "a.ogg";
            EXPECT_EQ (browser->isFileSuitable (folder.getChildFile (name)), offered) << name;
        }

        browser->setFileName (file.getFullPathName());
        ui::pressButton (modal, "Open");
    });

    page.selectFileButton.triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return cue->getAudioFileName() == file.getFullPathName(); }, 20000));
    EXPECT_TRUE (seen);
    EXPECT_EQ (cue->getName(), "chosen");
    EXPECT_TRUE (ui::pumpUntil ([&] { return page.filePathLabel.getText() == file.getFullPathName(); }));
    EXPECT_TRUE (projectChanged());
}

// Through a JACK server: the preview plays from the in point, pauses, and
// resumes where it paused; "Loop" reaches the running player at once; the
// play marker follows the player.
TEST (AudioCueSourcePreview, PlaysPausesResumesAndLoopsAtOnce)
{
    CueListRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    rig.data->getAudioCore()->resumeProcessing();
    juce::TemporaryFile folderFile;
    const auto folder = (folderFile.getFile().createDirectory(), folderFile.getFile());
    const auto file = audiocuetest::makeSoxFile (folder, "preview.wav", 2.5, "sine 440");

    auto* cue = new AudioCue();
    rig.list->insertCue (cue, -1, false);
    cue->setAudioFile (*rig.data, file.getFullPathName());
    cue->setInPoint (0.5);
    AudioCueSourceEditor page (cue, rig.data.get());
    auto& thumbnail = page.audioCueThumbnail;

    page.playStopButton.triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return page.playStopButton.getToggleState(); }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue->getPlayerPositionSeconds() > 0.7; }, 10000)) << cue->getPlayerPositionSeconds();
    EXPECT_GE (cue->getPlayerPositionSeconds(), 0.5) << "played from the in point";

    // The play marker keeps within one tick (50 ms, 12 px) of the player; a
    // loaded machine may delay a tick, so the test waits for one that shows it.
    EXPECT_TRUE (ui::pumpUntil ([&] {
        const auto expected = thumbnail.secondsToPixel (cue->getPlayerPositionSeconds());
        return expected > 100 && std::abs (thumbnail.getPlayMarker().getX() + 10 - expected) <= 13;
    }));

    page.playStopButton.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue->isPaused() && ! page.playStopButton.getToggleState(); }));
    const auto pausedAt = cue->getPlayerPositionSeconds();
    ui::pumpMessages (200);
    EXPECT_NEAR (cue->getPlayerPositionSeconds(), pausedAt, 0.02) << "the position stays while paused";

    page.playStopButton.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue->getPlayerPositionSeconds() > pausedAt + 0.1; }, 10000))
        << "resumed at the paused position, not at the in point";

    // Out point 1.2 s from a position past 0.7 s: "Loop" must reach the
    // player before it gets there, or the cue stops.
    cue->setOutPoint (juce::jmax (1.2, cue->getPlayerPositionSeconds() + 0.3));
    page.btnLoop.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return cue->getLooping() && page.btnLoop.getToggleState(); }));
    ui::pumpMessages (1500);
    EXPECT_TRUE (cue->isPlaying() && ! cue->isPaused()) << "looping, still playing after its out point";
    EXPECT_LE (cue->getPlayerPositionSeconds(), cue->getEffectiveOutPoint() + 0.05);

    page.btnLoop.triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! cue->isPlaying(); }, 10000)) << "no longer looping: ends at the out point";
    rig.manager().reset();
}
