#include "AppWindowRig.h"
#include "app/main/NoticeWindow.h"
#include "cues/AudioCueSupport.h"
#include "cues/audio/AudioCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "support/JackListener.h"

#include <gtest/gtest.h>

// A show opened in the main window while its media folder is away (a drive
// not yet mounted), with the program's notice window and a JACK client of the
// test listening to the program's outputs. The load used to say nothing, a
// GO was silent with only the debug log saying why, and once the folder was
// back every GO stayed silent and blamed the file. Now the notice window
// names the file the load did not find, a GO says why it played nothing
// there, and once the folder is back the next GO is heard and its notice goes.
TEST (AudioCueFilesInTheApplication, AShowWhoseFilesAreAwayTellsItAndPlaysThemOnceTheyAreBack)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    NoticeWindow notices (rig.window.get());
    ProjectDialogs::showNotice = [&] (const juce::String& title, const juce::String& message) { notices.addNotice (title, message); };
    ProjectDialogs::withdrawNotice = [&] (const juce::String& title, const juce::String& message) { notices.removeNotice (title, message); };
    const juce::ScopeGuard forgetNotices { [] {
        ProjectDialogs::showNotice = nullptr;
        ProjectDialogs::withdrawNotice = nullptr;
    } };

    JackListener listener (rig.jack);
    ASSERT_TRUE (listener.isListening()) << listener.getProblem();

    auto& data = rig.data();
    auto* router = data.getAudioCore()->getRouter();

    for (int channel = 0; channel < 2; ++channel)
        if (! router->isConnected (AudioEngine::audioCueEngineNodeId, channel, AudioEngine::hardwareOutputNodeId, channel))
            router->addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, channel, channel, true);

    const auto media = rig.folder.getChildFile ("media"), away = rig.folder.getChildFile ("media_away");
    ASSERT_TRUE (media.createDirectory());
    const auto file = audiocuetest::makeSoxFile (media, "pad.wav", 2.0, "sine 440 sine 440", "vol 0.5");
    const auto path = file.getFullPathName();

    auto& lists = *data.getCueListManager();
    auto* cue = new AudioCue();
    lists.addCueList()->insertCue (cue, -1, false);
    cue->setAudioFile (data, path);

    const auto show = rig.folder.getChildFile ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    ASSERT_TRUE (media.moveFileTo (away));
    ASSERT_TRUE (rig.project().closeProject (show));

    EXPECT_TRUE (ui::pumpUntil ([&] { return notices.isVisible() && notices.getText().contains ("1 audio file was not found: " + path); }))
        << "the load told: " << notices.getText();
    EXPECT_FALSE (notices.hasKeyboardFocus (true));

    cue = nullptr;

    for (int i = 0; i < lists.getNumCueLists(); ++i)
        CueGroup::forEachCueIn (*lists.getCueList (i), [&] (Cue& each) {
            if (auto* audio = dynamic_cast<AudioCue*> (&each); audio != nullptr && audio->getAudioFileName() == path)
                cue = audio;
        });

    ASSERT_NE (cue, nullptr);
    auto* list = cue->getParentCueList();
    const auto notPlayed = "The audio file \"" + path + "\" does not exist.";

    listener.forget();
    list->fireCue (cue, false);
    EXPECT_TRUE (ui::pumpUntil ([&] { return notices.getText().contains (notPlayed); })) << "the GO told: " << notices.getText();
    ui::pumpUntil ([&] { return ! cue->getRunningFlag(); });
    EXPECT_FALSE (listener.heard (0)) << "a sound with the file away";

    ASSERT_TRUE (away.moveFileTo (media));
    listener.forget();
    list->fireCue (cue, false);
    EXPECT_TRUE (ui::pumpUntil ([&] { return listener.heard (0) && listener.heard (1) && listener.secondsHeard() > 0.5; }, 20000))
        << "nothing heard once the file is back";
    EXPECT_NEAR (listener.heardFrequency (0), 440.0, 10.0);
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! notices.getText().contains (notPlayed); })) << notices.getText();

    lists.stopAllCues();
}
