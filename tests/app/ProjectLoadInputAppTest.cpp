#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "control/RemoteCommand.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/ProjectDialogs.h"
#include "ui/panels/snapshots/GlobalSnapshotsPanel.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <gtest/gtest.h>

// A key, a click or a remote command given while a project closes or loads,
// with the load held at one of its steps by something that runs the message
// loop there, as a plug-in asking a question while it is created does. Each
// is refused and told in a notice, and the opened show is the one saved,
// unchanged; once it is open, the same input edits it and marks it changed.
// The key reached the show that was closing, and went with it; at a later
// step it edited the loaded show, which was then taken for unchanged.
namespace
{
struct Input
{
    const char* what;
    const char* holdAt; // the step of the progress window the load is held at
    std::function<void (AppWindowRig&)> give;
    std::function<bool (AppWindowRig&)> edited;
};

bool addedSceneZ (AppWindowRig& rig)
{
    auto& list = *rig.data().getGlobalSnapshotList();

    for (int i = 0; i < list.getNumSnapshots(); ++i)
        if (list.getSnapshot (i)->getName() == "Scene Z")
            return true;

    return false;
}

void pressCtrlG (AppWindowRig& rig)
{
    ui::typeKeys (rig.ui(), { "ctrl+g" });
}

void clickAddSnapshot (AppWindowRig& rig)
{
    if (auto* panel = rig.ui().getGlobalSnapshotsPanel())
        ui::clickCentreOf (*panel->createButton);
}

// As an OSC message or a controller's button sends it.
void addViewSetRemotely (AppWindowRig& rig)
{
    RemoteCommand::post ([&rig] {
        rig.commands.invoke (juce::ApplicationCommandTarget::InvocationInfo (PluginWindowManager::addNewViewSet), false);
    });
}

bool addedViewSet (AppWindowRig& rig)
{
    return rig.ui().getPluginWindowManager()->getNumViewSets() > 1;
}
} // namespace

TEST (ProjectLoadInputApp, InputGivenWhileAProjectLoadsIsRefusedAndToldAndTakenOnceItIsOpen)
{
    KS_REQUIRE_DISPLAY();

    const Input inputs[] = {
        { "Ctrl+G while the old show closes", "Closing project", pressCtrlG, addedSceneZ },
        { "Ctrl+G while the cue lists load", "Cuelists", pressCtrlG, addedSceneZ },
        { "a click on the add button while the cue lists load", "Cuelists", clickAddSnapshot, addedSceneZ },
        { "a remote Add ViewSet while the old show closes", "Closing project", addViewSetRemotely, addedViewSet },
        { "a remote Add ViewSet while the cue lists load", "Cuelists", addViewSetRemotely, addedViewSet },
    };

    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.ui().getGlobalSnapshotsPanel(), nullptr);
    rig.user.typedName = "Scene Z";

    const auto show = rig.folder.getChildFile ("Show.rack2");
    rig.data().getGlobalSnapshotList()->createSnapshotWithDialog ("Scene A");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));

    juce::StringArray notices;
    const auto shownNotice = ProjectDialogs::showNotice;
    const auto shownProgress = ProjectDialogs::showProgress;
    const struct Restore
    {
        ~Restore()
        {
            ProjectDialogs::showNotice = notice;
            ProjectDialogs::showProgress = progress;
        }

        decltype (ProjectDialogs::showNotice) notice;
        decltype (ProjectDialogs::showProgress) progress;
    } restore { shownNotice, shownProgress };

    ProjectDialogs::showNotice = [&notices] (const juce::String& title, const juce::String& message)
    { notices.add (title + ": " + message); };

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.what);
        notices.clear();
        bool held = false;

        ProjectDialogs::showProgress = [&] (const juce::String& step)
        {
            shownProgress (step);

            if (held || step != input.holdAt)
                return;

            held = true;
            input.give (rig);
            EXPECT_TRUE (ui::pumpUntil ([&] { return input.edited (rig) || ! notices.isEmpty(); }, 15000))
                << "the input was neither taken nor told";
        };

        rig.project().openProject (show);
        ProjectDialogs::showProgress = shownProgress;
        ASSERT_TRUE (held);

        EXPECT_FALSE (input.edited (rig)) << "taken while the project loaded";
        EXPECT_EQ (rig.data().getGlobalSnapshotList()->getNumSnapshots(), 1);
        EXPECT_FALSE (rig.project().hasUnsavedChanges());
        EXPECT_TRUE (notices.joinIntoString ("\n").contains ("while a project closes or loads")) << notices.joinIntoString ("\n");

        // The same input once the project is open edits the show.
        ui::pumpMessages (300);
        input.give (rig);
        EXPECT_TRUE (ui::pumpUntil ([&] { return input.edited (rig); }, 15000)) << "not taken once the project was open";
        EXPECT_TRUE (rig.project().hasUnsavedChanges());

        // Back to the saved show, without a question.
        rig.user.closeAnswer = projecttest::Answer::no;
        rig.project().openProject (show);
    }
}
