#include "AppWindowRig.h"
#include "app/main/NoticeWindow.h"
#include "app/commands/AppCommands.h"
#include "app/topbar/StatusBar.h"
#include "app/topbar/ViewBar.h"
#include "cues/AudioCueSupport.h"
#include "cues/audio/AudioCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "project/ProjectDialogs.h"
#include "project/files/ProjectStream.h"
#include "storage/SafeValueTreeFile.h"
#include "support/JackFeed.h"
#include "support/JackListener.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/options/AudioChannelOptionsComp.h"
#include "ui/options/AudioDeviceSettingsPanel.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/AudioMidiOptionsWindow.h"
#include "ui/toolkit/TableEditLabel.h"
#include "ui/routing/patchgrid/PatchGridView.h"

#include <gtest/gtest.h>

// The audio device where a user meets it in the running main window: a show
// with a virtual input and channel labels saved and opened again, offline mode
// left and saved, the JACK server stopped and started again under a playing
// cue and under the patch view, the program started before its server, a
// recorder of another program connected to the outputs through project changes
// and a feed into the inputs through a change of input device, and the
// server's buffer size changed under a playing cue and, again and again,
// under a saved show.
namespace
{
// The server's "system" client as the user chose it before, as the program
// keeps that choice.
void storeJackChoiceForDeviceTests()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    const auto file = getSettingsFolderFile ("AudioMidiSettings.xml");
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile stored (file, options);
    const auto state = JackServer::makeAudioSettings();
    stored.setValue ("AudioMidiSettings", state.get());
    EXPECT_TRUE (stored.save());
}

// The main window on the test's JACK server, with the "system" device open.
struct JackWindow
{
    ::testing::AssertionResult ready()
    {
        if (! rig.jack.isRunning())
            return ::testing::AssertionFailure() << rig.jack.getProblem();

        if (rig.data().getAudioCore()->getCurrentAudioDevice() == nullptr)
            return ::testing::AssertionFailure() << "no device opened";

        return ::testing::AssertionSuccess();
    }

    const bool choiceStored = (storeJackChoiceForDeviceTests(), true);
    AppWindowRig rig;
    AudioCore& core = *rig.data().getAudioCore();
};

juce::String loadReadout (AppWindowRig& rig)
{
    return rig.ui().getViewBar()->getStatusBar().getDspLabel().getText();
}

// Runs `action` on the options dialog opened with Ctrl+M, then closes it
// with Escape; false when no dialog came.
bool withOptionsDialog (AppWindowRig& rig, const std::function<void (AudioMidiOptionsWindow&)>& action)
{
    bool done = false;
    ui::whenModal ([&] (juce::Component& modal)
    {
        if (auto* window = ui::findChild<AudioMidiOptionsWindow> (modal))
            action (*window);
        else
            ADD_FAILURE() << "no options window in the dialog";

        done = true;
        ui::typeKeysUntilClosed (modal, { "Escape" });
    });

    ui::typeKeys (*rig.window, { "ctrl+m" });
    return ui::pumpUntil ([&] { return done && juce::Component::getCurrentlyModalComponent() == nullptr; }, 60000);
}

// Clicks a tab of the dialog and answers its page once it shows.
template <typename Page>
Page* showTab (AudioMidiOptionsWindow& window, int index)
{
    auto& tabs = window.getTabs();
    ui::clickCentreOf (*tabs.getTabbedButtonBar().getTabButton (index));
    ui::pumpUntil ([&] { return tabs.getCurrentTabIndex() == index; });
    return dynamic_cast<Page*> (tabs.getCurrentContentComponent());
}

tableEditLabel* userLabelCell (AudioChannelSelectionList& list, int row)
{
    return dynamic_cast<tableEditLabel*> (list.getCellComponent (AudioChannelSelectionList::labelColumn, row));
}

// The project file's hardware setup, changed by `change` and written back.
// The status bar's alarm strip as the screen shows it: in the alarm colour,
// its text readable on it and whole.
void expectAlarmOnScreen (AppWindowRig& rig, const char* pngName)
{
    ui::pumpMessages (500); // the strip repainted on the screen
    auto& readout = rig.ui().getViewBar()->getStatusBar().getDspLabel();
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile (pngName);
    const auto shot = ui::takeScreenshotShowing (png, [] (const juce::Image& image) { return image.isValid(); });
    ASSERT_TRUE (shot.isValid());
    EXPECT_TRUE (ui::coloursMatch (shot.getPixelAt (readout.getScreenX() + 3, readout.getScreenY() + 3), UiColours::attention));
    EXPECT_GE (ui::strongestContrast (shot, readout.getScreenBounds(), UiColours::attention), 4.5);
    EXPECT_TRUE (ui::labelTextFits (readout)) << loadReadout (rig);
}

// What the device page says of the device: its status and the line below it.
void expectDevicePageSays (AppWindowRig& rig, const char* status, const char* io)
{
    ASSERT_TRUE (withOptionsDialog (rig, [&] (AudioMidiOptionsWindow& window)
    {
        auto* page = showTab<AudioHardwareOptionsComp> (window, 0);
        ASSERT_NE (page, nullptr);
        auto* panel = page->getSettingsPanel();
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getStatusValue().getText(), status);
        EXPECT_EQ (panel->getIoValue().getText(), io);
        EXPECT_TRUE (ui::labelTextFits (panel->getIoValue()));
    }));
}

void changeSavedHardware (const juce::File& file, const std::function<void (juce::ValueTree&)>& change)
{
    juce::String error;
    auto tree = ProjectStream::read (file, error);
    ASSERT_TRUE (tree.isValid()) << error;
    auto properties = tree.getChildWithName ("AudioMidiHardware").getChildWithName ("IOdeviceProperties");
    change (properties);
    ASSERT_TRUE (SafeValueTreeFile::write (tree, file, error, ProjectStream::limits())) << error;
}

// A cue list, armed, whose one cue plays a tone of that length on both
// channels; F9 fires its next cue.
AudioCue* armToneCue (AppWindowRig& rig, double seconds)
{
    const auto file = audiocuetest::makeSoxFile (rig.folder, "Tone.wav", seconds, "sine 440 sine 440", "vol 0.5");
    auto* list = rig.data().getCueListManager()->addCueList();
    auto* cue = new AudioCue();
    list->insertCue (cue, -1, false);
    cue->setAudioFile (rig.data(), file.getFullPathName());
    rig.data().getCueListManager()->armCueList (list, true);
    rig.commands.getKeyMappings()->addKeyPress (AppCommands::fireNextCue, juce::KeyPress (juce::KeyPress::F9Key));
    return cue;
}

// The label of each row of the patch view's hardware inputs, as they paint.
juce::StringArray rowLabels (PatchGridNode& inputs)
{
    juce::StringArray labels;

    for (int k = 0; k < inputs.getNumChannels(); ++k)
        labels.add (inputs.getLabelOfRow (k));

    return labels;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The device given up ("<< none >>" chosen) and the one in use chosen again.
void giveUpAndChooseAgain (AudioCore& core)
{
    const auto setup = core.getAudioDeviceSetup();
    auto none = setup;
    none.inputDeviceName = none.outputDeviceName = {};
    core.setAudioDeviceSetup (none, true);
    ui::pumpMessages (100);
    core.setAudioDeviceSetup (setup, true);
}

// A folder of the test's own for a show and its sound file.
struct ShowFolder
{
    explicit ShowFolder (const char* name)
        : file (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, ""))
    {
        file.createDirectory();
    }

    ~ShowFolder() { file.deleteRecursively(); }
    const juce::File file;
};

// A show whose cue list's one cue plays a tone from the folder (on the first
// two outputs, as a new project patches its audio cues), saved with Ctrl+S.
void saveShowWithToneCue (AppWindowRig& rig, const juce::File& folder, const juce::File& show)
{
    const auto tone = audiocuetest::makeSoxFile (folder, "Tone.wav", 60.0, "sine 440 sine 440", "vol 0.5");
    auto* list = rig.data().getCueListManager()->addCueList();
    auto* cue = new AudioCue();
    list->insertCue (cue, -1, false);
    cue->setAudioFile (rig.data(), tone.getFullPathName());
    rig.user.fileToSave = show;
    ui::typeKeys (*rig.window, { "ctrl+s" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return show.existsAsFile(); }));
}

// The main window on the server, and a show whose one cue plays a tone,
// saved from it into a folder of its own.
struct SavedToneShow
{
    SavedToneShow (const char* folderName, const char* showName) : folder (folderName), show (folder.file.getChildFile (showName)) {}

    ::testing::AssertionResult save()
    {
        if (auto ready = window.ready(); ! ready)
            return ready;

        saveShowWithToneCue (rig, folder.file, show);
        return show.existsAsFile() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the show was not saved";
    }

    ShowFolder folder;
    const juce::File show;
    JackWindow window;
    AppWindowRig& rig = window.rig;
    AudioCore& core = window.core;
};

// Arms the first cue list, whose next cue F9 fires from now on.
CueList* armFirstListOnF9 (AppWindowRig& rig)
{
    auto* list = rig.data().getCueListManager()->getCueList (0);

    if (list != nullptr)
        rig.data().getCueListManager()->armCueList (list, true);

    rig.commands.getKeyMappings()->addKeyPress (AppCommands::fireNextCue, juce::KeyPress (juce::KeyPress::F9Key));
    return list;
}

// True once the device the core holds runs.
bool deviceRuns (AudioCore& core)
{
    auto* device = core.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying();
}

juce::var savedProjectSetting (const juce::File& file, const char* property)
{
    juce::String error;
    return ProjectStream::read (file, error).getChildWithName ("projectSettings")[property];
}

juce::var savedHardware (const juce::File& file, const char* property)
{
    juce::String error;
    return ProjectStream::read (file, error).getChildWithName ("AudioMidiHardware").getChildWithName ("IOdeviceProperties")[property];
}
} // namespace

// A virtual input added and an input labelled with real clicks and keys;
// the label cell reads again at once after the device went and came back;
// saved and opened again, the show is online on this machine with its virtual
// input and its label. A show that needs inputs this device lacks opens
// offline; the offline button leaves that mode, "Clear Virtual" and Ctrl+S
// store the device in use, and the show then opens online.
TEST (AudioDeviceInTheApplication, AShowWithAVirtualInputAndLabelsOpensOnlineOnItsOwnMachine)
{
    KS_REQUIRE_DISPLAY();
    JackWindow window;
    ASSERT_TRUE (window.ready());
    auto& rig = window.rig;
    auto& core = window.core;

    const auto show = rig.folder.getChildFile ("Virtual Input.rack2");
    rig.user.fileToSave = show;
    ui::typeKeys (*rig.window, { "ctrl+s" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return show.existsAsFile(); }));
    ASSERT_FALSE (rig.project().hasUnsavedChanges());

    ASSERT_TRUE (withOptionsDialog (rig, [&] (AudioMidiOptionsWindow& window)
    {
        auto* page = showTab<AudioChannelOptionsComp> (window, 1);
        ASSERT_NE (page, nullptr);
        auto& inputs = page->getInputList();
        ui::clickCentreOf (*page->findChildWithID ("btnAddVirtualInput"));
        ASSERT_TRUE (ui::pumpUntil ([&] { return inputs.getNumRows() == 3; }));

        ASSERT_NE (userLabelCell (inputs, 0), nullptr);
        const auto doubleClickLabel = [&]
        {
            if (auto* cell = userLabelCell (inputs, 0))
            {
                const auto centre = ui::screenCentreOf (*cell);
                ui::clickAt (centre.x, centre.y, 1, 2);
            }
        };
        const auto editing = [&]
        {
            auto* cell = userLabelCell (inputs, 0);
            return cell != nullptr && cell->isBeingEdited();
        };
        ASSERT_TRUE (ui::repeatUntil (doubleClickLabel, editing)) << "the label cell never entered its edit";
        ui::typeKeys (*userLabelCell (inputs, 0), { "ctrl+a", "k", "i", "c", "k", "Return" });
        ASSERT_TRUE (ui::pumpUntil ([&] { return core.getChannelName (0, true) == "kick"; }));
        EXPECT_TRUE (ui::pumpUntil ([&] { return rig.project().hasUnsavedChanges(); })) << "a label edit is a change";

        // The device goes (none chosen) and comes back with the tab open.
        giveUpAndChooseAgain (core);
        EXPECT_TRUE (ui::pumpUntil ([&]
        {
            auto* label = userLabelCell (inputs, 0);
            auto* spare = userLabelCell (inputs, 2);
            return label != nullptr && label->getText() == "kick" && spare != nullptr && spare->getText() == "Virtual 1";
        })) << "the label cells are blank after the device came back";

        const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("audio-channels-labels-after-device-change.png");
        EXPECT_TRUE (ui::takeScreenshotShowing (png, [] (const juce::Image& image) { return image.isValid(); }).isValid());
    }));

    ui::typeKeys (*rig.window, { "ctrl+s" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! rig.project().hasUnsavedChanges(); }));

    rig.project().openProject (show);
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.user.asked.contains ("warning: Missing inputs and outputs")) << rig.user.asked.joinIntoString (", ");
    EXPECT_FALSE (core.isOfflineMode());
    EXPECT_EQ (core.getNumVirtualInputs(), 1);
    EXPECT_EQ (core.getChannelName (0, true), "kick");
    EXPECT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).contains ("Buffer:256"); })) << loadReadout (rig);

    // A show made for more inputs than this device has.
    changeSavedHardware (show, [] (juce::ValueTree& properties) { properties.setProperty ("RequiredInputs", 4, nullptr); });
    rig.project().openProject (show);
    EXPECT_TRUE (rig.user.asked.contains ("warning: Missing inputs and outputs"));
    ASSERT_TRUE (core.isOfflineMode());
    EXPECT_EQ (core.getNumVirtualInputs(), 3);
    EXPECT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig) == "AUDIO DEVICE OFFLINE"; })) << loadReadout (rig);

    ASSERT_TRUE (withOptionsDialog (rig, [&] (AudioMidiOptionsWindow& window)
    {
        auto* device = showTab<AudioHardwareOptionsComp> (window, 0);
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getOfflineButton().getButtonText(), "Project is in offline mode");
        ui::clickCentreOf (device->getOfflineButton());
        EXPECT_TRUE (ui::pumpUntil ([&] { return device->getOfflineButton().getButtonText() == "Enable Offline Mode"; }));
        EXPECT_FALSE (core.isOfflineMode());

        auto* channels = showTab<AudioChannelOptionsComp> (window, 1);
        ASSERT_NE (channels, nullptr);
        ui::clickCentreOf (*channels->findChildWithID ("btnClearVirtualIn"));
        EXPECT_TRUE (ui::pumpUntil ([&] { return channels->getInputList().getNumRows() == 2; }));
    }));

    EXPECT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).contains ("Buffer:256"); })) << loadReadout (rig);
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    ui::typeKeys (*rig.window, { "ctrl+s" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! rig.project().hasUnsavedChanges(); }));
    EXPECT_EQ ((int) savedHardware (show, "RequiredInputs"), 2);
    EXPECT_EQ ((int) savedHardware (show, "VirtualInputs"), 0);

    rig.user.asked.clear();
    rig.project().openProject (show);
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.user.asked.contains ("warning: Missing inputs and outputs"));
    EXPECT_FALSE (core.isOfflineMode());
    EXPECT_EQ (core.getNumVirtualInputs(), 0);
}

// The JACK server stops while an audio cue plays: the status bar says so at
// once and the device page tells what went, with no box in the way of the
// keys; the server starts again and the program takes the device back by
// itself, with its routing: a JACK client hears the cue before and after.
TEST (AudioDeviceInTheApplication, AServerStoppedUnderAPlayingCueIsToldAndTakenBack)
{
    KS_REQUIRE_DISPLAY();
    JackWindow window;
    ASSERT_TRUE (window.ready());
    auto& rig = window.rig;
    auto& core = window.core;

    // A new project plays its audio cues on the first two outputs already.
    auto& router = *core.getRouter();
    ASSERT_TRUE (router.isConnected (AudioEngine::audioCueEngineNodeId, 0, AudioEngine::hardwareOutputNodeId, 0));
    ASSERT_TRUE (router.isConnected (AudioEngine::audioCueEngineNodeId, 1, AudioEngine::hardwareOutputNodeId, 1));
    auto* cue = armToneCue (rig, 120.0);
    ui::pumpMessages (200);

    const auto output = rig.jack.getClientName() + ":out_1";
    auto probe = std::make_unique<JackListener> (rig.jack, juce::StringArray { output });
    ASSERT_TRUE (probe->isListening()) << probe->getProblem();
    ui::typeKeys (*rig.window, { "F9" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return probe->heard (0, 0.25f); }, 20000)) << "no sound before the server stopped";

    rig.jack.stopForAWhile();
    ASSERT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).startsWith ("AUDIO DEVICE LOST"); }, 10000)) << loadReadout (rig);
    EXPECT_TRUE (loadReadout (rig).contains ("system (JACK)"));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "a box holds the keys";
    EXPECT_TRUE (cue->getRunningFlag());

    ui::pumpMessages (500); // the strip repainted on the screen
    const auto statusPng = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("audio-device-lost-status-bar.png");
    auto& readout = rig.ui().getViewBar()->getStatusBar().getDspLabel();
    const auto statusShot = ui::takeScreenshotShowing (statusPng, [] (const juce::Image& image) { return image.isValid(); });
    ASSERT_TRUE (statusShot.isValid());
    // The alarm takes the project name's place too, in the alarm colour.
    auto& bar = rig.ui().getViewBar()->getStatusBar();
    EXPECT_EQ (readout.getX(), 0);
    EXPECT_GE (readout.getWidth(), bar.getWidth() / 3);
    EXPECT_TRUE (ui::coloursMatch (statusShot.getPixelAt (readout.getScreenX() + 3, readout.getScreenY() + 3), UiColours::attention));
    EXPECT_GE (ui::strongestContrast (statusShot, readout.getScreenBounds(), UiColours::attention), 4.5);

    ASSERT_TRUE (withOptionsDialog (rig, [&] (AudioMidiOptionsWindow& window)
    {
        auto* page = showTab<AudioHardwareOptionsComp> (window, 0);
        ASSERT_NE (page, nullptr);
        auto* panel = page->getSettingsPanel();
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getStatusValue().getText(), "Audio device lost");
        EXPECT_TRUE (panel->getIoValue().getText().startsWith ("system (JACK) went away"));
        EXPECT_TRUE (ui::labelTextFits (panel->getIoValue())) << panel->getIoValue().getText();

        const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("audio-device-lost-page.png");
        // Once the page's colour shows below its content, the dialog is on the screen.
        const auto spot = page->getScreenBounds().getBottomRight() - juce::Point<int> (20, 60);
        const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image)
        {
            return image.isValid() && ui::coloursMatch (image.getPixelAt (spot.x, spot.y), juce::Colour (0xff3b3b3b));
        });
        EXPECT_GE (ui::strongestContrast (shot, panel->getStatusValue().getScreenBounds(), juce::Colour (0xff3b3b3b)), 4.5);
        EXPECT_GE (ui::strongestContrast (shot, panel->getIoValue().getScreenBounds(), juce::Colour (0xff3b3b3b)), 4.5);
    }));

    ASSERT_TRUE (ui::pumpUntil ([&] { return probe->isServerGone(); }));
    probe.reset();
    ASSERT_TRUE (rig.jack.startAgain()) << rig.jack.getProblem();
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! core.isDeviceLost(); }, 20000));
    EXPECT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).contains ("Buffer:256 @ 48"); })) << loadReadout (rig);
    EXPECT_GT (readout.getX(), 0) << "the project's name stays hidden";

    probe = std::make_unique<JackListener> (rig.jack, juce::StringArray { output });
    ASSERT_TRUE (probe->isListening()) << probe->getProblem();
    EXPECT_TRUE (ui::pumpUntil ([&] { return probe->heard (0, 0.25f); }, 20000)) << "no sound after the server came back";
    EXPECT_TRUE (cue->getRunningFlag());

    rig.data().getCueListManager()->stopAllCues();
    probe.reset();
}

// The server stops and starts again under the patch view: each row of the
// hardware inputs (a labelled input, one without a label, a virtual input)
// keeps its channel's label while the device is away, redrawn, and once it is
// back; a label given meanwhile shows in its row without anything else
// redrawing the view.
TEST (AudioDeviceInTheApplication, PatchViewRowsKeepTheirLabelsWhileTheDeviceIsAwayAndBack)
{
    KS_REQUIRE_DISPLAY();
    JackWindow window;
    ASSERT_TRUE (window.ready());
    auto& rig = window.rig;
    auto& core = window.core;

    core.addVirtualInput();
    core.setInputLabel (1, "Talkback");
    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::patchView, false));
    auto* grid = rig.ui().getPatchGrid();
    ASSERT_NE (grid, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return grid->isShowing(); }));
    auto* inputs = grid->getRowArea().getHardwareNode();
    ASSERT_NE (inputs, nullptr);
    // The node takes the hardware's new channel layout at its change message.
    ASSERT_TRUE (ui::pumpUntil ([&] { return rowLabels (*inputs).joinIntoString ("|").endsWith ("|Talkback|Virtual 1"); }))
        << rowLabels (*inputs).joinIntoString ("|");

    const auto before = rowLabels (*inputs);
    ASSERT_EQ (before.size(), 3);
    EXPECT_TRUE (before[0].isNotEmpty() && before[0] != "Virtual 1") << before[0];

    rig.jack.stopForAWhile();
    ASSERT_TRUE (ui::pumpUntil ([&] { return core.isDeviceLost(); }, 10000));
    inputs->repaint();
    ui::pumpMessages (300);
    EXPECT_EQ (inputs->getNumChannels(), 3);
    EXPECT_EQ (rowLabels (*inputs).joinIntoString ("|"), before.joinIntoString ("|")) << "while the device is away";

    // A label given while the device is away shows in its row at once.
    const auto area = inputs->getScreenBounds().withHeight (PatchGrid::cellSize);
    const auto scratch = rig.folder.getChildFile ("patch-rows.png");
    const auto unlabelled = ui::takeScreenshotShowing (scratch, [] (const juce::Image& image) { return image.isValid(); });
    ASSERT_TRUE (unlabelled.isValid());
    const auto rowChanged = [&] (const juce::Image& image)
    {
        return image.isValid() && ! samePixels (image.getClippedImage (area), unlabelled.getClippedImage (area));
    };
    core.setInputLabel (0, "Kick");
    EXPECT_TRUE (rowChanged (ui::takeScreenshotShowing (scratch, rowChanged))) << "the row still shows its old name";
    EXPECT_EQ (inputs->getLabelOfRow (0), "Kick");

    ASSERT_TRUE (rig.jack.startAgain()) << rig.jack.getProblem();
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! core.isDeviceLost(); }, 20000));
    ui::pumpMessages (300);
    EXPECT_EQ (rowLabels (*inputs).joinIntoString ("|"), "Kick|Talkback|Virtual 1") << "once the device is back";

    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("patch-grid-labels-device-back.png");
    EXPECT_TRUE (ui::takeScreenshotShowing (png, [] (const juce::Image& image) { return image.isValid(); }).isValid());
}

// A show computer whose audio interface comes on after the program: started
// before its JACK server, the program shows the device it was asked for as
// missing, with no box in the way of the keys; the server starts and the
// program takes the device by itself, and a JACK client hears a cue played
// through it.
TEST (AudioDeviceInTheApplication, ADeviceNotThereAtStartIsShownMissingAndTakenWhenItAppears)
{
    KS_REQUIRE_DISPLAY();
    storeJackChoiceForDeviceTests();
    AppWindowRig rig (AppWindowRig::Server::later);
    auto& core = *rig.data().getAudioCore();
    ASSERT_FALSE (rig.jack.isRunning());
    ASSERT_EQ (core.getCurrentAudioDevice(), nullptr);

    ASSERT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).startsWith ("AUDIO DEVICE MISSING"); }, 10000)) << loadReadout (rig);
    EXPECT_TRUE (loadReadout (rig).contains ("system (JACK)")) << loadReadout (rig);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "a box holds the keys";

    expectAlarmOnScreen (rig, "audio-device-missing-status-bar.png");
    expectDevicePageSays (rig, "Audio device missing", "system (JACK) is not there.\nIt is opened as soon as it appears.");
    EXPECT_TRUE (core.isDeviceLost()) << "looking at the page gave up the device";

    ASSERT_TRUE (rig.jack.startAgain()) << rig.jack.getProblem();
    ASSERT_TRUE (ui::pumpUntil ([&]
    {
        auto* device = core.getCurrentAudioDevice();
        return device != nullptr && device->isPlaying();
    }, 8000)) << "the device was not taken within 8 s of its server";
    EXPECT_EQ (core.getCurrentAudioDevice()->getName(), "system");
    EXPECT_FALSE (core.isDeviceLost());
    EXPECT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).contains ("Buffer:256 @ 48"); })) << loadReadout (rig);

    // The cue list's player on the outputs that are there now, and a cue.
    auto& router = *core.getRouter();
    ASSERT_TRUE (ui::pumpUntil ([&] { return core.getNumActiveOutputChannels (false) == 2; }));
    router.addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, 0, 0, true);
    ASSERT_TRUE (router.isConnected (AudioEngine::audioCueEngineNodeId, 0, AudioEngine::hardwareOutputNodeId, 0));
    armToneCue (rig, 60.0);
    ui::pumpMessages (200);

    JackListener probe (rig.jack, juce::StringArray { rig.jack.getClientName() + ":out_1" });
    ASSERT_TRUE (probe.isListening()) << probe.getProblem();
    ui::typeKeys (*rig.window, { "F9" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return probe.heard (0, 0.25f); }, 20000)) << "no sound through the device taken";
    rig.data().getCueListManager()->stopAllCues();
}

// A show saved on its machine, with its audio cue played on outputs 1 and 2,
// opened from its file on that machine started before its JACK server: it is
// not taken for a show of another device, it keeps its outputs and the cue's
// connections to them while the device is missing, and saved then it keeps
// them. The server starts and a JACK client hears the cue fired with the GO
// key without anyone touching the routing; the show saved while the device was
// missing opens online with its connections.
TEST (AudioDeviceInTheApplication, AShowOpenedBeforeItsDeviceKeepsItsRoutingAndPlaysWhenTheDeviceAppears)
{
    KS_REQUIRE_DISPLAY();
    ShowFolder folder ("show-before-device");
    const auto show = folder.file.getChildFile ("Late Interface.rack2");

    {
        JackWindow window;
        ASSERT_TRUE (window.ready());
        saveShowWithToneCue (window.rig, folder.file, show);
        auto& router = *window.core.getRouter();
        ASSERT_TRUE (router.isConnected (AudioEngine::audioCueEngineNodeId, 1, AudioEngine::hardwareOutputNodeId, 1));
    }

    storeJackChoiceForDeviceTests();
    AppWindowRig rig (AppWindowRig::Server::later);
    auto& core = *rig.data().getAudioCore();
    auto& router = *core.getRouter();
    ASSERT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).startsWith ("AUDIO DEVICE MISSING"); }, 10000)) << loadReadout (rig);

    rig.project().openProject (show);
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.user.asked.contains ("Different audio device")) << "asked whether to open the device it waits for";
    EXPECT_FALSE (rig.user.asked.contains ("warning: Missing inputs and outputs")) << rig.user.asked.joinIntoString (", ");
    EXPECT_FALSE (core.isOfflineMode());
    EXPECT_EQ (core.getNumVirtualOutputs(), 0);
    EXPECT_TRUE (loadReadout (rig).startsWith ("AUDIO DEVICE MISSING")) << loadReadout (rig);

    for (const auto channel : { 0, 1 })
        EXPECT_TRUE (router.isConnected (AudioEngine::audioCueEngineNodeId, channel, AudioEngine::hardwareOutputNodeId, channel))
            << "the cue's connection to output " << channel + 1 << " is gone while the device is missing";

    // Saved while the device is missing: the show keeps its device and outputs.
    show.setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    const auto before = show.getLastModificationTime();
    ui::typeKeys (*rig.window, { "ctrl+s" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return show.getLastModificationTime() != before; }));
    EXPECT_EQ (savedHardware (show, "outputDeviceName").toString(), "system");
    EXPECT_EQ (savedHardware (show, "audioDeviceType").toString(), "JACK");
    EXPECT_EQ ((int) savedHardware (show, "RequiredOutputs"), 2);
    EXPECT_EQ ((int) savedHardware (show, "VirtualOutputs"), 0);

    ASSERT_TRUE (rig.jack.startAgain()) << rig.jack.getProblem();
    ASSERT_TRUE (ui::pumpUntil ([&]
    {
        auto* device = core.getCurrentAudioDevice();
        return device != nullptr && device->isPlaying();
    }, 8000)) << "the device was not taken within 8 s of its server";

    ASSERT_NE (armFirstListOnF9 (rig), nullptr);
    ui::pumpMessages (200);

    {
        JackListener probe (rig.jack, juce::StringArray { rig.jack.getClientName() + ":out_1", rig.jack.getClientName() + ":out_2" });
        ASSERT_TRUE (probe.isListening()) << probe.getProblem();
        ui::typeKeys (*rig.window, { "F9" });
        EXPECT_TRUE (ui::pumpUntil ([&] { return probe.heard (0, 0.25f) && probe.heard (1, 0.25f); }, 20000))
            << "the show is silent on the device that appeared";
        rig.data().getCueListManager()->stopAllCues();
    }

    rig.user.asked.clear();
    rig.project().openProject (show);
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.user.asked.contains ("Different audio device")) << rig.user.asked.joinIntoString (", ");
    EXPECT_FALSE (rig.user.asked.contains ("warning: Missing inputs and outputs")) << rig.user.asked.joinIntoString (", ");
    EXPECT_FALSE (core.isOfflineMode());

    for (const auto channel : { 0, 1 })
        EXPECT_TRUE (router.isConnected (AudioEngine::audioCueEngineNodeId, channel, AudioEngine::hardwareOutputNodeId, channel))
            << "the show saved while the device was missing lost its connection to output " << channel + 1;
}

// A machine whose audio settings hold no device and whose JACK server starts
// after the program: the status bar says there is no device and that the
// program looks for one, with no box in the way of the keys; the server
// starts, the program takes it by itself, plays a cue a JACK client hears,
// and keeps the device for the next start.
TEST (AudioDeviceInTheApplication, WithNoDeviceStoredTheFirstOneThatAppearsIsTakenAndKept)
{
    KS_REQUIRE_DISPLAY();
    const auto stored = getSettingsFolderFile ("AudioMidiSettings.xml");
    stored.deleteFile();
    AppWindowRig rig (AppWindowRig::Server::later);
    auto& core = *rig.data().getAudioCore();
    ASSERT_FALSE (rig.jack.isRunning());
    ASSERT_EQ (core.getCurrentAudioDevice(), nullptr);

    ASSERT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig) == "NO AUDIO DEVICE\nlooking for one"; }, 10000)) << loadReadout (rig);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "a box holds the keys";
    expectAlarmOnScreen (rig, "audio-device-none-status-bar.png");
    expectDevicePageSays (rig, "No Audio Device", "None was chosen and none is there.\nThe first one that appears is opened.");

    ASSERT_TRUE (rig.jack.startAgain()) << rig.jack.getProblem();
    ASSERT_TRUE (ui::pumpUntil ([&] { return deviceRuns (core); }, 15000)) << "the device was not taken within 15 s of its server";
    EXPECT_EQ (core.getCurrentAudioDevice()->getName(), "system");
    EXPECT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).contains ("Buffer:256 @ 48"); })) << loadReadout (rig);
    EXPECT_FALSE (rig.project().hasUnsavedChanges()) << "the device taken counts as a change of the show";

    // A new project's audio cues play on the first two outputs of the device
    // taken.
    auto& router = *core.getRouter();
    ASSERT_TRUE (ui::pumpUntil ([&] { return core.getNumActiveOutputChannels (false) == 2; }));
    router.addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, 0, 0, true);
    armToneCue (rig, 60.0);
    ui::pumpMessages (200);
    JackListener probe (rig.jack, juce::StringArray { rig.jack.getClientName() + ":out_1" });
    ASSERT_TRUE (probe.isListening()) << probe.getProblem();
    ui::typeKeys (*rig.window, { "F9" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return probe.heard (0, 0.25f); }, 20000)) << "no sound through the device taken";
    rig.data().getCueListManager()->stopAllCues();

    // Kept as quitting keeps it: the next start waits for this device.
    rig.data().saveAudioMidiSettings();
    const auto text = stored.loadFileAsString();
    EXPECT_TRUE (text.contains ("deviceType=\"JACK\"") && text.contains ("audioOutputDeviceName=\"system\"")) << text;
}

// A show saved with another interface and a buffer size the server does not
// run, opened while the device is missing: nothing asks about the device or
// its buffer size, no box holds the keys, and a save keeps the show's size.
// The server starts: the device is taken, the GO key plays the show's cue to
// a JACK client, and both differences are told in the notice window, which
// holds nothing.
TEST (AudioDeviceInTheApplication, AShowOpenedWhileItsDeviceIsMissingAsksNothingAndKeepsItsBufferSize)
{
    KS_REQUIRE_DISPLAY();
    ShowFolder folder ("show-missing-device");
    const auto show = folder.file.getChildFile ("Small Buffer.rack2");

    {
        JackWindow window;
        ASSERT_TRUE (window.ready());
        saveShowWithToneCue (window.rig, folder.file, show);
    }

    // Saved on another machine, whose interface ran at 128 samples.
    {
        juce::String error;
        auto tree = ProjectStream::read (show, error);
        ASSERT_TRUE (tree.isValid()) << error;
        tree.getChildWithName ("projectSettings").setProperty ("BufferSize", 128, nullptr);
        tree.getChildWithName ("AudioMidiHardware").getChildWithName ("IOdeviceProperties").setProperty ("outputDeviceName", "Stage Interface", nullptr);
        ASSERT_TRUE (SafeValueTreeFile::write (tree, show, error, ProjectStream::limits())) << error;
    }

    storeJackChoiceForDeviceTests();
    AppWindowRig rig (AppWindowRig::Server::later);
    auto& core = *rig.data().getAudioCore();
    NoticeWindow notices (rig.window.get());
    ProjectDialogs::showNotice = [&] (const juce::String& title, const juce::String& message) { notices.addNotice (title, message); };
    const juce::ScopeGuard forgetNotices { [] { ProjectDialogs::showNotice = nullptr; } };
    ASSERT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).startsWith ("AUDIO DEVICE MISSING"); }, 10000)) << loadReadout (rig);

    rig.user.asked.clear();
    rig.project().openProject (show);
    ui::pumpMessages (300);
    EXPECT_TRUE (rig.user.asked.isEmpty()) << "asked while the device is missing: " << rig.user.asked.joinIntoString (", ");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "a box holds the keys";
    EXPECT_TRUE (loadReadout (rig).startsWith ("AUDIO DEVICE MISSING")) << loadReadout (rig);

    show.setLastModificationTime (juce::Time (2000, 0, 1, 0, 0));
    const auto before = show.getLastModificationTime();
    ui::typeKeys (*rig.window, { "ctrl+s" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return show.getLastModificationTime() != before; }));
    EXPECT_EQ ((int) savedProjectSetting (show, "BufferSize"), 128) << "a save while the device is missing";
    EXPECT_FALSE (notices.isVisible()) << notices.getText();

    ASSERT_TRUE (rig.jack.startAgain()) << rig.jack.getProblem();
    ASSERT_TRUE (ui::pumpUntil ([&] { return deviceRuns (core); }, 15000)) << "the device was not taken within 15 s of its server";
    EXPECT_TRUE (ui::pumpUntil ([&] { return notices.getText().contains ("buffer size of 128 samples"); }))
        << "the sizes were not compared once the device ran: " << notices.getText();
    EXPECT_TRUE (notices.getText().contains ("audio device Stage Interface")) << notices.getText();
    EXPECT_TRUE (notices.isVisible());
    EXPECT_TRUE (rig.user.asked.isEmpty()) << rig.user.asked.joinIntoString (", ");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "a box holds the keys";

    ASSERT_NE (armFirstListOnF9 (rig), nullptr);
    ui::pumpMessages (200);
    JackListener probe (rig.jack, juce::StringArray { rig.jack.getClientName() + ":out_1", rig.jack.getClientName() + ":out_2" });
    ASSERT_TRUE (probe.isListening()) << probe.getProblem();
    rig.window->toFront (true);
    ui::typeKeys (*rig.window, { "F9" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return probe.heard (0, 0.25f) && probe.heard (1, 0.25f); }, 20000))
        << "the show is silent on the device that appeared";
    rig.data().getCueListManager()->stopAllCues();
}

// A saved show playing, its JACK server stopped under it and started again:
// the device going and coming is no change of the show. It stays unchanged
// throughout, and opening another show asks nothing about saving it.
TEST (AudioDeviceInTheApplication, ADeviceLostAndTakenBackLeavesTheShowUnchanged)
{
    KS_REQUIRE_DISPLAY();
    SavedToneShow saved ("unchanged-show", "Playing.rack2");
    ASSERT_TRUE (saved.save());
    auto& rig = saved.rig;
    const auto other = saved.folder.file.getChildFile ("Other.rack2");
    ASSERT_TRUE (saved.show.copyFileTo (other));
    rig.project().openProject (saved.show);
    ui::pumpMessages (300);
    ASSERT_FALSE (rig.project().hasUnsavedChanges()) << "opening it changed it";

    auto* list = armFirstListOnF9 (rig);
    ASSERT_NE (list, nullptr);
    ASSERT_TRUE (rig.project().saveProject()); // kept armed
    ui::typeKeys (*rig.window, { "F9" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return list->getLastFiredCue() != nullptr && list->getLastFiredCue()->getRunningFlag(); }, 10000));
    ui::pumpMessages (300);
    ASSERT_FALSE (rig.project().hasUnsavedChanges()) << "playing it changed it";

    rig.jack.stopForAWhile();
    ASSERT_TRUE (ui::pumpUntil ([&] { return saved.core.isDeviceLost(); }, 10000));
    ui::pumpMessages (1000);
    EXPECT_FALSE (rig.project().hasUnsavedChanges()) << "the device going changed the show";

    ASSERT_TRUE (rig.jack.startAgain()) << rig.jack.getProblem();
    ASSERT_TRUE (ui::pumpUntil ([&] { return deviceRuns (saved.core) && ! saved.core.isDeviceLost(); }, 15000));
    ui::pumpMessages (1000);
    EXPECT_FALSE (rig.project().hasUnsavedChanges()) << "the device coming back changed the show";

    rig.user.asked.clear();
    rig.project().openProject (other);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.project().getProjectFile() == other; }, 15000));
    EXPECT_FALSE (rig.user.asked.contains ("Save Project?")) << rig.user.asked.joinIntoString (", ");
    rig.data().getCueListManager()->stopAllCues();
}

// The server stops under a show, the show is opened again from its file
// meanwhile: nothing asks about the device or its channels, the program
// still waits for it, takes it when the server is back, and the GO key plays
// the show's cue to a JACK client.
TEST (AudioDeviceInTheApplication, AShowOpenedWhileItsDeviceIsLostAsksNothingAndTheDeviceIsTakenBack)
{
    KS_REQUIRE_DISPLAY();
    SavedToneShow saved ("show-lost-device", "Lost Server.rack2");
    ASSERT_TRUE (saved.save());
    auto& rig = saved.rig;
    auto& core = saved.core;
    const auto& show = saved.show;

    rig.jack.stopForAWhile();
    ASSERT_TRUE (ui::pumpUntil ([&] { return core.isDeviceLost(); }, 10000));
    rig.user.asked.clear();
    rig.project().openProject (show);
    ui::pumpMessages (300);
    for (const auto* question : { "Different audio device", "Audio Buffer Size Mismatch", "warning: Missing inputs and outputs" })
        EXPECT_FALSE (rig.user.asked.contains (question)) << "asked while the device is lost: " << rig.user.asked.joinIntoString (", ");
    EXPECT_TRUE (core.isDeviceLost()) << "the show gave up the device";

    ASSERT_TRUE (rig.jack.startAgain()) << rig.jack.getProblem();
    ASSERT_TRUE (ui::pumpUntil ([&] { return deviceRuns (core); }, 15000)) << "the device was not taken back within 15 s of its server";
    EXPECT_FALSE (core.isOfflineMode());

    ASSERT_NE (armFirstListOnF9 (rig), nullptr);
    ui::pumpMessages (200);
    JackListener probe (rig.jack, juce::StringArray { rig.jack.getClientName() + ":out_1", rig.jack.getClientName() + ":out_2" });
    ASSERT_TRUE (probe.isListening()) << probe.getProblem();
    ui::typeKeys (*rig.window, { "F9" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return probe.heard (0, 0.25f) && probe.heard (1, 0.25f); }, 20000))
        << "the show is silent on the device taken back";
    rig.data().getCueListManager()->stopAllCues();
}

// A recorder of another program (a JACK client of the test) connected to the
// program's outputs keeps hearing them through what changes the project or
// reopens the device under it: another show opened, the project closed, a new
// one, the device opened again at another buffer size, and the device given
// up and chosen again. After each a GO plays a tone the recorder hears on both
// outputs, without anyone connecting it again.
TEST (AudioDeviceInTheApplication, ARecorderConnectedToTheOutputsHearsThemThroughProjectAndDeviceChanges)
{
    KS_REQUIRE_DISPLAY();
    JackWindow window;
    ASSERT_TRUE (window.ready());
    auto& rig = window.rig;
    auto& core = window.core;

    const auto show = rig.folder.getChildFile ("Second Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    const auto tone = audiocuetest::makeSoxFile (rig.folder, "Tone.wav", 30.0, "sine 440 sine 660", "vol 0.5");

    const auto client = rig.jack.getClientName();
    JackListener recorder (rig.jack, juce::StringArray { client + ":out_1", client + ":out_2" });
    ASSERT_TRUE (recorder.isListening()) << recorder.getProblem();

    // A GO on a tone cue of the project in use; whether the recorder heard it
    // on both outputs.
    const auto goIsHeard = [&]
    {
        auto* list = rig.data().getCueListManager()->addCueList();
        auto* cue = new AudioCue();
        list->insertCue (cue, 0, false);
        cue->setAudioFile (rig.data(), tone.getFullPathName());
        EXPECT_TRUE (ui::pumpUntil ([&] { return recorder.isQuietFor (20); }, 20000));
        recorder.forget();
        list->go();
        const bool heard = ui::pumpUntil ([&] { return recorder.heard (0) && recorder.heard (1); }, 20000);
        rig.data().getCueListManager()->stopAllCues();
        return heard;
    };

    ASSERT_TRUE (goIsHeard()) << "the recorder hears nothing before any change";

    const struct
    {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        { "another show opened", [&] { rig.project().openProject (show); } },
        { "the project closed", [&] { EXPECT_TRUE (rig.commands.invokeDirectly (AppCommands::closeProject, false)); } },
        { "a new project", [&] { rig.project().newEmptyProject(); } },
        { "the device opened again at another buffer size", [&] { core.setBufferSize (512); } },
        { "the device given up and chosen again", [&] { giveUpAndChooseAgain (core); } },
    };

    for (const auto& c : changes)
    {
        c.make();
        ui::pumpMessages (200);
        ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << c.change;
        EXPECT_TRUE (goIsHeard()) << "the recorder lost the outputs after " << c.change;
    }
}

// The JACK server's buffer size changed under a playing cue, as a JACK control
// panel changes it when another program asks for less latency: the program
// follows it. A JACK client of the test hears the tone at its pitch before
// and after (blocks longer than the engine was prepared for cut the tone at
// every prepared block's end, and lower its pitch); the status bar and the
// device page show the new size, and the show's saved size is compared with
// it in the notice window. The device page offers the server's sizes, and the
// one chosen there is the server's again.
TEST (AudioDeviceInTheApplication, AServerBufferSizeChangedUnderAPlayingCueIsFollowedWithTheToneWhole)
{
    KS_REQUIRE_DISPLAY();
    JackWindow window;
    ASSERT_TRUE (window.ready());
    auto& rig = window.rig;
    NoticeWindow notices (rig.window.get());
    ProjectDialogs::showNotice = [&] (const juce::String& title, const juce::String& message) { notices.addNotice (title, message); };
    const juce::ScopeGuard forgetNotices { [] { ProjectDialogs::showNotice = nullptr; } };

    ASSERT_TRUE (rig.project().doSaveProject (rig.folder.getChildFile ("At 256.rack2"), true, false));
    auto* cue = armToneCue (rig, 120.0);
    ui::pumpMessages (200);
    JackListener probe (rig.jack);
    ASSERT_TRUE (probe.isListening()) << probe.getProblem();
    ui::typeKeys (*rig.window, { "F9" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return probe.heard (0, 0.25f); }, 20000)) << "no sound before the change";

    // The pitch over two seconds of the tone, heard from now on.
    const auto pitchHeard = [&]
    {
        probe.forget();
        EXPECT_TRUE (ui::pumpUntil ([&] { return probe.secondsHeard() >= 2.0; }, 20000));
        return probe.heardFrequency (0);
    };
    // The server's own size, as its command-line tool reads it.
    const auto serverSize = [] { return ui::runTool ({ "jack_bufsize" }).trim().getIntValue(); };

    // A cycle the loaded machine missed costs a crossing or two; a tone cut
    // at every prepared block's end is heard 130 Hz or more too low.
    constexpr double tolerance = 15.0;
    EXPECT_NEAR (pitchHeard(), 440.0, tolerance) << "before the change";
    ASSERT_EQ (serverSize(), 256);

    // Saved as it plays, so that whatever changes the show from here on is seen.
    ASSERT_TRUE (rig.project().doSaveProject (rig.folder.getChildFile ("At 256.rack2"), true, false));
    ui::runTool ({ "jack_bufsize", "512" });
    ASSERT_EQ (serverSize(), 512);
    EXPECT_NEAR (pitchHeard(), 440.0, tolerance) << "after the server went to 512 samples";
    EXPECT_TRUE (cue->getRunningFlag());
    ASSERT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).contains ("Buffer:512 @ 48"); }, 10000)) << loadReadout (rig);
    EXPECT_TRUE (ui::pumpUntil ([&] { return notices.getText().contains ("buffer size of 256 samples"); }))
        << "the show's size was not compared with the new one: " << notices.getText();
    EXPECT_TRUE (notices.getText().contains ("512 samples now")) << notices.getText();
    EXPECT_TRUE (notices.getText().contains ("Options > Audio & Midi Options")) << notices.getText();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "a box holds the keys";
    EXPECT_FALSE (rig.project().hasUnsavedChanges()) << "the server's change, which nobody chose here, changed the show";

    ASSERT_TRUE (withOptionsDialog (rig, [&] (AudioMidiOptionsWindow& window)
    {
        auto* page = showTab<AudioHardwareOptionsComp> (window, 0);
        ASSERT_NE (page, nullptr);
        auto* sizes = page->getSettingsPanel() != nullptr ? page->getSettingsPanel()->getBufferSizeBox() : nullptr;
        ASSERT_NE (sizes, nullptr);
        EXPECT_EQ (sizes->getSelectedId(), 512);
        EXPECT_TRUE (sizes->getText().startsWith ("512 samples")) << sizes->getText();
        ASSERT_NE (sizes->indexOfItemId (256), -1) << "the page offers only the size the server runs at";
        sizes->setSelectedId (256, juce::sendNotificationSync);
    }));

    EXPECT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).contains ("Buffer:256 @ 48"); }, 10000)) << loadReadout (rig);
    EXPECT_EQ (serverSize(), 256) << "the size chosen on the device page is not the server's";
    EXPECT_NEAR (pitchHeard(), 440.0, tolerance) << "after the size was chosen on the device page";
    rig.data().getCueListManager()->stopAllCues();
}

// The JACK server's size changed again and again under a show saved at 256
// samples: the notice window tells one line, of the size the server runs at
// now, and takes it back once the server is at the show's size again, or once
// the show is saved at the server's size.
TEST (AudioDeviceInTheApplication, TheBufferSizeNoticeTellsOnlyTheSizeTheServerRunsAtNow)
{
    KS_REQUIRE_DISPLAY();
    JackWindow window;
    ASSERT_TRUE (window.ready());
    auto& rig = window.rig;
    NoticeWindow notices (rig.window.get());
    ProjectDialogs::showNotice = [&] (const juce::String& title, const juce::String& message) { notices.addNotice (title, message); };
    ProjectDialogs::withdrawNotice = [&] (const juce::String& title, const juce::String& message) { notices.removeNotice (title, message); };
    const juce::ScopeGuard forgetNotices { [] { ProjectDialogs::showNotice = nullptr; ProjectDialogs::withdrawNotice = nullptr; } };

    const auto serverSize = [] { return ui::runTool ({ "jack_bufsize" }).trim().getIntValue(); };
    ASSERT_EQ (serverSize(), 256);
    const juce::ScopeGuard serverBackAt256 { [] { ui::runTool ({ "jack_bufsize", "256" }); } };
    const auto show = rig.folder.getChildFile ("At 256.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));

    // The server goes to `size`, and the program runs at it.
    const auto serverGoesTo = [&] (int size)
    {
        ui::runTool ({ "jack_bufsize", juce::String (size) });
        ASSERT_EQ (serverSize(), size);
        ASSERT_TRUE (ui::pumpUntil ([&] { return loadReadout (rig).contains ("Buffer:" + juce::String (size) + " @ 48"); }, 10000))
            << loadReadout (rig);
    };
    // The one line the notice window holds, once it tells of `now`.
    const auto toldLine = [&] (int saved, int now)
    {
        const auto told = juce::String (now) + " samples now";
        EXPECT_TRUE (ui::pumpUntil ([&] { return notices.getText().contains (told); })) << "waited for \"" << told << "\" in:\n" << notices.getText();
        const auto lines = juce::StringArray::fromLines (notices.getText());
        EXPECT_EQ (lines.size(), 1) << notices.getText();
        EXPECT_TRUE (lines[0].contains ("saved with a buffer size of " + juce::String (saved) + " samples")) << lines[0];
        EXPECT_TRUE (notices.isVisible());
    };
    const auto noticeGone = [&] (const char* after)
    {
        EXPECT_TRUE (ui::pumpUntil ([&] { return ! notices.isVisible(); })) << "the notice stayed after " << after << ":\n" << notices.getText();
        EXPECT_EQ (notices.getText(), juce::String()) << after;
    };

    serverGoesTo (512);
    toldLine (256, 512);
    serverGoesTo (1024);
    toldLine (256, 1024);
    serverGoesTo (256);
    noticeGone ("the server came back to the show's size");

    // Saved at the server's size: that is the show's size from now on.
    serverGoesTo (512);
    toldLine (256, 512);
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    noticeGone ("the show was saved at the server's size");
    serverGoesTo (256);
    toldLine (512, 256);
}

// A feed of another program (a JACK client of the test) connected into the
// program's first input beside the server's capture channel: the input device
// given up on the device page ("<< none >>") and chosen again, the feed is
// connected again as the outputs' recorders are.
TEST (AudioDeviceInTheApplication, AFeedIntoTheInputsIsPutBackWhenTheInputDeviceIsGivenUpAndChosenAgain)
{
    KS_REQUIRE_DISPLAY();
    JackWindow window;
    ASSERT_TRUE (window.ready());
    auto& rig = window.rig;

    const auto input = rig.jack.getClientName() + ":in_1";
    JackFeed feed (rig.jack, input);
    ASSERT_TRUE (feed.isFeeding()) << feed.getProblem();
    juce::StringArray bothFeeds { feed.getPortName(), "system:capture_1" };
    bothFeeds.sort (false);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.jack.connectionsOf (input) == bothFeeds; }))
        << rig.jack.connectionsOf (input).joinIntoString (", ");

    ASSERT_TRUE (withOptionsDialog (rig, [&] (AudioMidiOptionsWindow& window)
    {
        auto* page = showTab<AudioHardwareOptionsComp> (window, 0);
        ASSERT_NE (page, nullptr);
        const auto inputBox = [&] { return page->getSettingsPanel() != nullptr ? page->getSettingsPanel()->getInputDeviceBox() : nullptr; };
        ASSERT_NE (inputBox(), nullptr);
        const auto system = inputBox()->getSelectedId();
        ASSERT_EQ (inputBox()->getText(), "system");

        inputBox()->setSelectedId (-1, juce::sendNotificationSync);
        EXPECT_TRUE (ui::pumpUntil ([&] { return ! rig.jack.listPorts().contains (input); })) << "the input stayed";
        ASSERT_NE (inputBox(), nullptr);
        inputBox()->setSelectedId (system, juce::sendNotificationSync);
    }));

    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.jack.connectionsOf (input) == bothFeeds; }))
        << "connected to: " << rig.jack.connectionsOf (input).joinIntoString (", ");
}
