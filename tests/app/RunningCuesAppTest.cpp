#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "cues/AudioCueSupport.h"
#include "cues/CueGroup.h"
#include "cues/audio/AudioCuePlayer.h"
#include "cues/audio/AudioFadeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "storage/AppSettings.h"
#include "support/JackListener.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListPropertiesWindow.h"
#include "ui/cues/CueListStatusBar.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/cues/pages/audio/AudioCueSourceEditor.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <gtest/gtest.h>

// A show running in the main window, driven with the real pointer and keys:
// what the rows, the audio cue's page and the list's settings call-out show
// while cues start and stop, and what a JACK client hears of it.
namespace
{
struct RunningShowRig : AppWindowRig
{
    RunningShowRig()
    {
        // The audio cues on the device's two outputs, whatever the new
        // project's own patch.
        auto* router = data().getAudioCore()->getRouter();

        for (int channel = 0; channel < 2; ++channel)
            if (! router->isConnected (AudioEngine::audioCueEngineNodeId, channel, AudioEngine::hardwareOutputNodeId, channel))
                router->addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, channel, channel, true);

        list = data().getCueListManager()->addCueList();
        list->setName ("Main Show");
    }

    // A numbered cue (a group) at the end of the list, holding the action.
    CueGroup* addCue (const juce::String& name, Cue* action)
    {
        auto* group = new CueGroup();
        group->setName (name);
        group->setCueNumber (juce::String (list->getNumChildren() + 1));
        list->insertCue (group, list->getNumChildren(), false);

        if (action != nullptr)
            group->insertCue (action, 0, false);

        return group;
    }

    AudioCue* addAudioCue (const juce::String& name, double seconds)
    {
        auto* audio = new AudioCue();
        addCue (name, audio);
        audio->setAudioFile (data(), audiocuetest::makeSoxFile (folder, name + ".wav", seconds, "sine 440 sine 660", "vol 0.5").getFullPathName());
        return audio;
    }

    CueListWindow& showWindow()
    {
        window = ui().getCueListWindowManager()->show (list);
        window->setBounds (100, 40, 900, 800);
        EXPECT_TRUE (ui::pumpUntil ([&] { return window->isShowing(); }, 15000));
        ui::pumpMessages (300);
        return *window;
    }

    CueListUi& tree() { return window->getContent().getCueTree(); }
    CueListStatusBar& statusBar() { return window->getContent().getStatusBar(); }

    // Where the cue's row stands on the screen.
    juce::Rectangle<int> rowOnScreen (Cue* cue)
    {
        auto* item = tree().findItemForCue (cue);
        auto* row = item != nullptr ? tree().getItemComponent (item) : nullptr;
        return row != nullptr ? row->getScreenBounds() : juce::Rectangle<int>();
    }

    CueList* list = nullptr;
    CueListWindow* window = nullptr;
};

// How many pixels of the area show the colour, every second one counted.
int countShownColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 3)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom() && y < image.getHeight(); y += 2)
        for (int x = area.getX(); x < area.getRight() && x < image.getWidth(); x += 2)
            count += ui::coloursMatch (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return count;
}

// An action row painted running (light blue), as the screen shows it.
const juce::Colour runningRow = CueListUiItem::runningBackground.darker (0.1f);

juce::File screenshotFile (const juce::String& name)
{
    return juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile (name);
}

// Whether the screen comes to show the row as running (or as not running)
// within the limit; the picture it showed last is kept under the name.
bool rowComesToShowRunning (RunningShowRig& rig, Cue* cue, bool running, const juce::String& name)
{
    const auto area = rig.rowOnScreen (cue);
    const auto enough = area.getWidth() * area.getHeight() / 16; // a quarter of the sampled pixels

    if (area.isEmpty())
        return false;

    const auto shot = ui::takeScreenshotShowing (screenshotFile (name), [&] (const juce::Image& image) {
        const auto lit = countShownColour (image, area, runningRow);
        return running ? lit > enough : lit == 0;
    }, 10000);

    if (! shot.isValid())
        return false;

    const auto lit = countShownColour (shot, area, runningRow);
    return running ? lit > enough : lit == 0;
}
} // namespace

// Whichever way an audio cue ends, its row stops showing it running once it
// is silent: the "Stop All" button, Shift+Escape, a stop cue and the end of
// its file. The cue sits in a numbered cue (a group), as a show has it.
TEST (RunningCuesInTheApplication, AnAudioCueRowStopsShowingRunningHoweverTheCueEnds)
{
    KS_REQUIRE_DISPLAY();
    RunningShowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.data().getAudioCore()->getCurrentAudioDevice(), nullptr);

    auto* song = rig.addAudioCue ("Song", 60.0);
    auto* jingle = rig.addAudioCue ("Jingle", 8.0); // long enough to be pictured playing on a loaded machine
    auto* stop = new AudioStopCue();
    stop->setTargetCue (song->getUid());
    auto* stopCue = rig.addCue ("Stop the song", stop);
    auto& window = rig.showWindow();

    JackListener listener (rig.jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();

    // GO on the cue that holds the audio cue: heard on both outputs, its row
    // painted running.
    const auto goWith = [&] (Cue* group, Cue* audio, const juce::String& name) {
        rig.list->setNextCue (group);
        ASSERT_TRUE (ui::pumpUntil ([&] { return listener.isQuietFor (20); }, 20000)) << name << ": silent before GO";
        listener.forget();
        ui::clickCentreOf (rig.statusBar().getGoButton());
        ASSERT_TRUE (ui::pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 20000)) << name << ": nothing heard";
        ASSERT_TRUE (rowComesToShowRunning (rig, audio, true, name + "-running.png")) << name;
    };

    const auto endsSilentAndNotRunning = [&] (Cue* audio, const juce::String& name) {
        EXPECT_TRUE (ui::pumpUntil ([&] { return listener.isQuietFor (40); }, 20000)) << name << ": still heard";
        EXPECT_TRUE (rowComesToShowRunning (rig, audio, false, name + "-ended.png")) << name << ": the row still shows the cue running";
    };

    goWith (rig.list->getChild (0), song, "stop-all-button");
    ui::clickCentreOf (rig.statusBar().getStopAllButton());
    endsSilentAndNotRunning (song, "stop-all-button");

    goWith (rig.list->getChild (0), song, "stop-all-key");
    ui::typeKeys (window, { "shift+Escape" });
    endsSilentAndNotRunning (song, "stop-all-key");

    goWith (rig.list->getChild (0), song, "stop-cue");
    rig.list->setNextCue (stopCue);
    ui::clickCentreOf (rig.statusBar().getGoButton());
    endsSilentAndNotRunning (song, "stop-cue");

    goWith (rig.list->getChild (1), jingle, "own-end");
    endsSilentAndNotRunning (jingle, "own-end");
}

// The audio cue's "Source" page shows its play button as pause while the cue
// plays, however it was started: a GO, its own button. Clicked then, the
// button pauses the cue; clicked again it resumes; Stop All turns it back
// to play.
TEST (RunningCuesInTheApplication, TheSourcePageButtonFollowsTheCueHoweverItWasStarted)
{
    KS_REQUIRE_DISPLAY();
    RunningShowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* song = rig.addAudioCue ("Song", 60.0);
    rig.showWindow();
    auto& content = rig.window->getContent();

    // The row clicked as the user selects it: its page opens.
    const auto row = rig.rowOnScreen (song);
    ui::clickAt (row.getX() + row.getWidth() / 4, row.getCentreY());
    ASSERT_TRUE (ui::pumpUntil ([&] { return content.getEditorArea().getEditedCue() == song; }, 15000));
    auto* editor = content.getEditorArea().getEditor();
    ASSERT_NE (editor, nullptr);
    editor->setCurrentTabIndex (0);
    auto* source = dynamic_cast<AudioCueSourceEditor*> (editor->getPage (0));
    ASSERT_NE (source, nullptr);
    auto& button = source->playStopButton;
    ASSERT_TRUE (ui::pumpUntil ([&] { return button.isShowing(); }, 15000));

    // The button as the screen shows it: the pink pause bars, or the green
    // play triangle.
    const juce::Colour pauseInk (255, 10, 123), playInk (0xff99eb3f);
    const auto showsPause = [&] (bool pause, const juce::String& name) {
        const auto area = button.getScreenBounds();
        const auto shows = [&] (const juce::Image& image) {
            return countShownColour (image, area, pause ? pauseInk : playInk, 40) > 6 && countShownColour (image, area, pause ? playInk : pauseInk, 40) == 0;
        };
        return shows (ui::takeScreenshotShowing (screenshotFile (name), shows, 10000));
    };

    EXPECT_TRUE (showsPause (false, "source-page-idle.png"));

    ui::clickCentreOf (rig.statusBar().getGoButton());
    ASSERT_TRUE (ui::pumpUntil ([&] { return song->isPlaying() && ! song->isPaused(); }, 20000));
    EXPECT_TRUE (ui::pumpUntil ([&] { return button.getToggleState(); }, 15000)) << "a GO-started cue still offers Play";
    EXPECT_TRUE (showsPause (true, "source-page-after-go.png"));

    ui::clickCentreOf (button);
    EXPECT_TRUE (ui::pumpUntil ([&] { return song->isPaused(); }, 15000)) << "the click pauses the playing cue";
    EXPECT_TRUE (showsPause (false, "source-page-paused.png"));

    ui::clickCentreOf (button);
    EXPECT_TRUE (ui::pumpUntil ([&] { return song->isPlaying() && ! song->isPaused(); }, 15000));
    EXPECT_TRUE (showsPause (true, "source-page-resumed.png"));

    ui::clickCentreOf (rig.statusBar().getStopAllButton());
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! song->isPlaying(); }, 15000));
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! button.getToggleState(); }, 15000)) << "a stopped cue still offers Pause";
    EXPECT_TRUE (showsPause (false, "source-page-stopped.png"));
}

// The list's settings call-out opens with no field taking the keys: with
// space set as the GO key, space fires the next cue and leaves the name as
// it was; Shift+Escape stops every cue; Escape closes the call-out. A field
// the user clicks into takes the typing, and Escape still closes it.
TEST (RunningCuesInTheApplication, TheListSettingsLeaveTheCueKeysWorkingAndCloseOnEscape)
{
    KS_REQUIRE_DISPLAY();
    RunningShowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    rig.commands.getKeyMappings()->addKeyPress (AppCommands::fireNextCue, juce::KeyPress (' '));

    // A cue that runs for a minute, then another.
    auto* walkIn = rig.addCue ("Walk-in", nullptr);
    walkIn->setPreWait (60000);
    rig.addCue ("Opening", nullptr);
    rig.list->setNextCue (walkIn);
    rig.data().getCueListManager()->armCueList (rig.list, true);
    rig.showWindow();

    const auto openSettings = [&] {
        ui::clickCentreOf (rig.statusBar().getSettingsButton());
        juce::CallOutBox* box = nullptr;
        EXPECT_TRUE (ui::pumpUntil ([&] { return (box = findCallOut()) != nullptr && box->isShowing(); }, 15000));
        ui::pumpMessages (300); // past the call-out's guard against the click that opened it
        return box;
    };

    const auto findNameEditor = [] (juce::CallOutBox& box) -> juce::TextEditor* {
        if (auto* settings = ui::findChild<CueListPropertiesWindow> (box))
            for (auto* child : settings->getChildren())
                if (child->getName() == "nameEditor")
                    return dynamic_cast<juce::TextEditor*> (child);

        return nullptr;
    };

    auto* box = openSettings();
    ASSERT_NE (box, nullptr);
    auto* nameEditor = findNameEditor (*box);
    ASSERT_NE (nameEditor, nullptr);
    EXPECT_FALSE (nameEditor->hasKeyboardFocus (false)) << "the name field took the keys on opening";

    ui::typeKeys (*box, { "space" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return walkIn->isRunning(); }, 15000)) << "space did not fire the next cue";
    EXPECT_EQ (rig.list->getName(), "Main Show");
    EXPECT_EQ (nameEditor->getText(), "Main Show");

    const auto png = screenshotFile ("cue-list-settings-open.png");
    const auto area = box->getScreenBounds();
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image) {
        return image.getPixelAt (area.getCentreX(), area.getCentreY()) != juce::Colours::black;
    });
    ASSERT_TRUE (shot.isValid());
    ui::saveImage (shot.getClippedImage (area.expanded (10)), "cue-list-settings-open.png");

    ui::typeKeys (*box, { "shift+Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! walkIn->getRunningFlag(); }, 15000)) << "Shift+Escape did not stop the cue";
    EXPECT_NE (findCallOut(), nullptr) << "Shift+Escape closed the call-out";

    ui::typeKeys (*box, { "Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return findCallOut() == nullptr; }, 15000)) << "Escape did not close the call-out";

    // Clicked into, the name field takes the typing, space included.
    box = openSettings();
    ASSERT_NE (box, nullptr);
    nameEditor = findNameEditor (*box);
    ASSERT_NE (nameEditor, nullptr);
    ui::clickCentreOf (*nameEditor);
    ASSERT_TRUE (ui::pumpUntil ([&] { return nameEditor->hasKeyboardFocus (false); }, 15000));
    ui::typeKeys (*box, { "End", "space", "2" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.list->getName() == "Main Show 2"; }, 15000)) << rig.list->getName();
    EXPECT_FALSE (rig.list->getChild (1)->isRunning()) << "space typed into the name fired a cue";

    ui::typeKeys (*box, { "Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return findCallOut() == nullptr; }, 15000)) << "Escape in the name field did not close the call-out";
}

// A new project, as the program starts with one and as "Close Project"
// makes one, plays its audio cues on the device's first two outputs, where a
// JACK client hears a GO. A default output chosen in the options moves
// them there; "Not Connected" chosen there leaves them unconnected.
TEST (RunningCuesInTheApplication, ANewProjectPlaysItsAudioCuesOnTheFirstOutputs)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.data().getAudioCore()->getCurrentAudioDevice(), nullptr);
    ASSERT_FALSE (appSettings->containsKey ("defaultOutputPatchCh"));

    JackListener listener (rig.jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();
    const auto file = audiocuetest::makeSoxFile (rig.folder, "Song.wav", 30.0, "sine 440 sine 660", "vol 0.5");
    auto* router = rig.data().getAudioCore()->getRouter();
    const auto cueOutputsGoTo = [&] (std::initializer_list<int> outputs) {
        juce::StringArray found;

        for (int from = 0; from < AudioCuePlayer::numOutputs; ++from)
            for (int to = 0; to < 2; ++to)
                if (router->isConnected (AudioEngine::audioCueEngineNodeId, from, AudioEngine::hardwareOutputNodeId, to))
                    found.add (juce::String (from + 1) + ">" + juce::String (to + 1));

        juce::StringArray expected;
        int from = 0;

        for (auto to : outputs)
            expected.add (juce::String (++from) + ">" + juce::String (to));

        return ::testing::AssertionResult (found == expected) << "connected " << found.joinIntoString (" ") << ", expected "
                                                            << expected.joinIntoString (" ");
    };

    // GO on an audio cue of the project; what the listener hears on each
    // output once the cue plays.
    const auto goAndListen = [&] {
        auto* list = rig.data().getCueListManager()->addCueList();
        auto* song = new AudioCue();
        list->insertCue (song, 0, false);
        song->setAudioFile (rig.data(), file.getFullPathName());
        EXPECT_TRUE (ui::pumpUntil ([&] { return listener.isQuietFor (20); }, 20000));
        listener.forget();
        list->go();
        EXPECT_TRUE (ui::pumpUntil ([&] { return song->isPlaying(); }, 20000));
        // Its sound on either output, then a little more for the other one;
        // silence only after a generous wait.
        if (ui::pumpUntil ([&] { return listener.heard (0) || listener.heard (1); }, 10000))
            ui::pumpUntil ([&] { return listener.heard (0) && listener.heard (1); }, 1000);
        const std::pair<bool, bool> heard { listener.heard (0), listener.heard (1) };
        rig.data().getCueListManager()->stopAllCues();
        return heard;
    };

    EXPECT_TRUE (cueOutputsGoTo ({ 1, 2 })) << "the project the program starts with";
    EXPECT_FALSE (rig.project().hasUnsavedChanges());
    EXPECT_EQ (goAndListen(), std::make_pair (true, true));

    appSettings->setValue ("defaultOutputPatchCh", 1);
    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::closeProject, false));
    EXPECT_TRUE (cueOutputsGoTo ({ 2 })) << "from the second output, as far as the device has outputs";
    EXPECT_FALSE (rig.project().hasUnsavedChanges());
    EXPECT_EQ (goAndListen(), std::make_pair (false, true));

    appSettings->setValue ("defaultOutputPatchCh", -1);
    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::closeProject, false));
    EXPECT_TRUE (cueOutputsGoTo ({})) << "\"Not Connected\" chosen in the options";
    EXPECT_EQ (goAndListen(), std::make_pair (false, false));
}
