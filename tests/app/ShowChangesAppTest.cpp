#include "ToneShow.h"
#include "cues/processors/SnapshotCues.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

#include <csignal>

// The save question of the built program after a show was edited and after
// it was only played: a global snapshot added by its key is an edit a new
// project asks about; four GOs, the last recalling a global snapshot, are
// none, and a system shutdown then ends the program as for an untouched
// show. The program's OSC controller tells what it did (its feedback goes to
// an oscdump on the show's send port).
namespace
{
using toneshow::goKey;
const juce::String saveQuestion ("Save Project\\?"); // a pattern: the title ends in a question mark

// How far below the main window's top its first chain row's middle lies.
constexpr int chainRowY = 147;

class ShowChangesAppTest : public toneshow::AppTest
{
protected:
    // The show of ToneShow, plus a global snapshot "Scene A" (taken with its
    // plug-in bypassed, which is not bypassed when saved) recalled by a
    // fourth cue after the three songs.
    void startWithSnapshotCue (const juce::String& homeName)
    {
        extendShow = [] (projecttest::ProjectRig& rig, CueList& list)
        {
            rig.data->createGlobalSnapshotList (nullptr);
            auto* plugin = rig.data->getPluginManager()->getPlugin (0);
            plugin->setBypassed (true);
            auto* scene = rig.data->getGlobalSnapshotList()->createSnapshotWithDialog ("Scene A");
            plugin->setBypassed (false);

            auto* cue = new GlobalSnapshotCue();
            cue->setGlobalSnapshot (scene);
            cue->setName ("Scene A");
            list.insertCue (cue, list.getNumChildren(), true);
        };

        start (homeName, testplugins::describe (testplugins::Kind::gain));
    }

    // SIGTERM (a system shutdown): the program ends at once with code 0 and
    // its clean-run marker cleared, asking nothing, as an untouched show does.
    void endsBySigtermWithoutAQuestion()
    {
        app->sendSignal (SIGTERM);
        bool asked = false;
        EXPECT_TRUE (ui::pumpUntil ([&] {
            asked = asked || ! app->findWindowsNamed (saveQuestion).isEmpty();
            return ! app->isRunning();
        },
                                    15000))
            << "held by a question";
        EXPECT_FALSE (asked);
        EXPECT_EQ (app->waitForExit (1000), 0) << app->getOutput();
        EXPECT_EQ (app->readSettings()["APPRUNNING"], "");
    }

    // Waits until the program's OSC feedback holds the text.
    bool waitForFeedback (const osctools::OscDump& feedback, const juce::String& text, int limitMs = 15000)
    {
        return ui::pumpUntil ([&] { return feedback.lines().joinIntoString ("\n").contains (text); }, limitMs);
    }
};
} // namespace

// Ctrl+G, a name typed, Return: the snapshot is there (the program tells it
// by OSC), and Ctrl+N then asks "Save Project?". It closed the show without
// a question, and the snapshot was gone.
TEST_F (ShowChangesAppTest, ANewGlobalSnapshotIsKeptByTheSaveQuestion)
{
    startWithSnapshotCue ("snapshot-added");

    if (IsSkipped() || HasFatalFailure())
        return;

    osctools::OscDump feedback (oscPort + 1);
    keyToMainWindow ("ctrl+g");
    ASSERT_TRUE (ui::pumpUntil ([&] { return app->findWindowsNamed ("New Global Snapshot").size() == 1; }, 15000));
    const auto dialog = juce::String (app->findWindowsNamed ("New Global Snapshot").getFirst());
    ui::runTool ({ "xdotool", "windowfocus", "--sync", dialog, "key", "--clearmodifiers", "ctrl+a" });
    ui::runTool ({ "xdotool", "type", "--window", dialog, "--delay", "20", "Scene Z" });
    ui::runTool ({ "xdotool", "windowfocus", "--sync", dialog, "key", "--clearmodifiers", "Return" });
    ASSERT_TRUE (waitForFeedback (feedback, "Scene Z")) << feedback.lines().joinIntoString ("\n");
    ASSERT_TRUE (ui::pumpUntil ([&] { return app->findWindowsNamed ("New Global Snapshot").isEmpty(); }, 10000));

    keyToMainWindow ("ctrl+n");
    ASSERT_TRUE (ui::pumpUntil ([&] { return app->findWindowsNamed (saveQuestion).size() == 1; }, 15000))
        << "the show closed without a question";
    ui::pumpMessages (1000);
    EXPECT_EQ (app->findWindowsNamed (saveQuestion).size(), 1) << "the question went by itself";
    EXPECT_TRUE (app->isRunning());
}

// Four GOs, the fourth recalling "Scene A", then SIGTERM (a system
// shutdown): the program ends at once with code 0 and its clean-run marker
// cleared, asking nothing. It sat on "Save Project?" instead.
TEST_F (ShowChangesAppTest, APlayedShowEndsBySigtermAsAnUntouchedOne)
{
    startWithSnapshotCue ("show-played");

    if (IsSkipped() || HasFatalFailure())
        return;

    osctools::OscDump feedback (oscPort + 1);
    ASSERT_TRUE (app->waitForLogLine ("Start-up complete"));

    for (int go = 0; go < 4; ++go)
    {
        keyToMainWindow (goKey);
        ui::pumpMessages (300);
    }

    ASSERT_TRUE (waitForFeedback (feedback, "/GlobalSnapshots/Recalled")) << "the fourth GO recalled nothing";
    ui::pumpMessages (500);

    endsBySigtermWithoutAQuestion();
}

// A GO, then a click on the show's chain that only selects it, then SIGTERM:
// the program ends as for an untouched show. The click marked the show
// changed, and "Save Project?" held the shutdown until it was killed.
TEST_F (ShowChangesAppTest, AClickThatSelectsAChainHoldsNoSigterm)
{
    extendShow = [] (projecttest::ProjectRig& rig, CueList&) { rig.data->getAudioCore()->getChainManager()->createChain ("Vocals"); };
    start ("chain-clicked", testplugins::describe (testplugins::Kind::gain));

    if (IsSkipped() || HasFatalFailure())
        return;

    ASSERT_TRUE (app->waitForLogLine ("Start-up complete"));
    keyToMainWindow (goKey);
    ui::pumpMessages (500);

    // The chain's row spans the middle of the chains view, below the view
    // bars.
    const auto geometry = readWindowGeometry (mainWindow);
    ui::clickAt (geometry.x + geometry.width / 2, geometry.y + chainRowY);
    ui::pumpMessages (1000);

    endsBySigtermWithoutAQuestion();
}
