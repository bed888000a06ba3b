/*
 * Builds a cue list with an audio cue and a fade cue aimed at it, opens its window and works both
 * cues' pages as a user would. Selecting a row makes the editor area show that cue's editor, and
 * the page taken from it is then checked and pictured. Control passes between the test and the
 * message loop: after each action that the window answers later, the test waits for the visible
 * result before it reads positions or goes on. The fade part reuses the audio cue, whose name its
 * page must show as the target.
 */
#include "AppWindowRig.h"
#include "cues/AudioCueSupport.h"
#include "cues/audio/AudioFadeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "support/BuildPaths.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/pages/audio/AudioCueLevelsEditor.h"
#include "ui/cues/pages/audio/AudioCueSourceEditor.h"

#include <gtest/gtest.h>

// The audio cue pages in a cue list's window of the running main window: the
// start and end markers dragged with the real pointer on an audio cue's
// waveform, then a fade cue's levels in fade mode; each pictured.
TEST (AudioCuePagesInTheApplication, MarkersDraggedWithThePointerAndAFadeInFadeMode)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    juce::TemporaryFile folderFile;
    // TemporaryFile only picks an unused name, so the comma expression first makes a directory
    // there and then yields its path.
    const auto folder = (folderFile.getFile().createDirectory(), folderFile.getFile());
    const auto file = audiocuetest::makeSoxFile (folder, "Opening.wav", 2.5, "sine 440", "vol 0.5");

    auto* list = rig.data().getCueListManager()->addCueList();
    list->setName ("Main Show");
    auto* audio = new AudioCue();
    list->insertCue (audio, -1, false);
    audio->setAudioFile (rig.data(), file.getFullPathName());
    auto* fade = new AudioFadeCue();
    list->insertCue (fade, -1, false);
    fade->setTargetCue (audio->getUid());
    // Levels are linear gains: 20 * log10 (0.5) is -6.02, which is the "-6.02dB" expected on the
    // pair's strip at the end.
    fade->getLevels()->setLevel (2, 0.5, false);
    fade->getLevels()->setLevel (3, 0.5, false);

    auto* window = rig.window->getUiComponent()->getCueListWindowManager()->show (list);
    window->setBounds (200, 40, 640, 900);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }));
    auto& content = window->getContent();

    const auto select = [&] (Cue* cue) {
        auto* row = content.getCueTree().findItemForCue (cue);
        ASSERT_NE (row, nullptr);
        row->setSelected (true, true);
        // The editor area follows the selection through the message loop, so an editor fetched
        // before this wait could still be the previous cue's. A failed ASSERT leaves only this
        // lambda, not the test.
        ASSERT_TRUE (ui::pumpUntil ([&] { return content.getEditorArea().getEditedCue() == cue; }));
    };

    // Where the window is on the screen, pictured once the page shows there.
    const auto picture = [&] (const juce::String& name, juce::Component& page) {
        const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile (name);
        const auto area = window->getScreenBounds();
        const auto corner = page.getScreenPosition();
        const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image) {
            // The image is in screen coordinates, so the page's corner is added: a page at (210,
            // 400), 600 wide and 400 high, is probed at (510, 770). Black there means the page is
            // not painted yet.
            return image.getPixelAt (corner.x + page.getWidth() / 2, corner.y + page.getHeight() - 30) != juce::Colours::black;
        });
        ASSERT_TRUE (shot.isValid());
        ui::saveImage (shot.getClippedImage (area), name);
    };

    select (audio);
    auto* editor = content.getEditorArea().getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getTabNames(), juce::StringArray ({ "Source", "Levels", "Cue" }));
    editor->setCurrentTabIndex (0);
    auto* source = dynamic_cast<AudioCueSourceEditor*> (editor->getPage (0));
    ASSERT_NE (source, nullptr);
    auto& waveform = source->audioCueThumbnail;
    ASSERT_TRUE (ui::pumpUntil ([&] { return waveform.isShowing() && waveform.getThumbnail().isFullyLoaded(); }, 20000));
    ASSERT_GT (waveform.getWidth(), 100);

    // The start marker towards 0.5 s, the end marker from the file's end
    // towards 2.0 s, each by the left half of its head, which shows on the
    // waveform even at its right edge.
    const auto drag = [&] (AudioCueThumbnail::MarkerHead& marker, double to) {
        // Both points are worked out in screen coordinates at the moment of the call, so the
        // marker must already stand where it is drawn. Reusing from.y below keeps the drag
        // horizontal.
        const auto from = marker.localPointToGlobal (juce::Point<int> (marker.getWidth() / 2 - 3, 10));
        const auto target = waveform.localPointToGlobal (juce::Point<int> (waveform.secondsToPixel (to), 10));
        ui::dragWithPointer (from, { target.x, from.y });
    };

    audio->setInPoint (0.1); // the start marker clear of the play marker at 0
    // The new in point reaches the marker through the message loop; without this wait the drag
    // could start from the marker's old place at 0.
    ASSERT_TRUE (ui::pumpUntil ([&] { return waveform.getStartMarker().getX() > 0; }));
    drag (waveform.getStartMarker(), 0.5);
    // The pointer moves in whole pixels, so 0.5 s is rarely hit exactly: with 2.5 s drawn over 500
    // pixels, one pixel is 5 ms and the tolerance four pixels.
    EXPECT_TRUE (ui::pumpUntil ([&] { return std::abs (audio->getInPoint() - 0.5) < 0.02; })) << audio->getInPoint();
    drag (waveform.getEndMarker(), 2.0);
    EXPECT_TRUE (ui::pumpUntil ([&] { return std::abs (audio->getEffectiveOutPoint() - 2.0) < 0.02; })) << audio->getEffectiveOutPoint();
    // Compares with the cue's actual time, not the one aimed at, cut to whole milliseconds: 0.4987
    // s becomes 498.
    const auto shows = [] (juce::Label& label, double seconds) { return label.getText() == formatCueTime ((juce::int64) (seconds * 1000.0)); };
    EXPECT_TRUE (ui::pumpUntil ([&] { return shows (source->startTimeLabel, audio->getInPoint()) && shows (source->endTimeLabel, audio->getEffectiveOutPoint()); }))
        << source->startTimeLabel.getText() << " " << source->endTimeLabel.getText();
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    picture ("cue-page-audio-source.png", *source);

    select (fade);
    // Fetched again because the pointer held so far was taken for the audio cue; the fade cue's
    // editor has other tabs, with Levels at index 0.
    editor = content.getEditorArea().getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getTabNames(), juce::StringArray ({ "Levels", "Cue" }));
    editor->setCurrentTabIndex (0);
    auto* levels = dynamic_cast<AudioCueLevelsEditor*> (editor->getPage (0));
    ASSERT_NE (levels, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return levels->isShowing(); }));
    EXPECT_TRUE (levels->cmbTarget.isShowing());
    EXPECT_EQ (levels->cmbTarget.getText(), audio->getDisplayName());
    EXPECT_EQ (levels->getPairStrip (1).valueLabel.getText(), "-6.02dB");
    picture ("cue-page-audio-levels.png", *levels);
}
