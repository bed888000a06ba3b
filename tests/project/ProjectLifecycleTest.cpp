/*
 * Drives a project through saving, closing, opening, renaming, templates and recent files, and
 * checks the rig and the questions asked after each step. A ProjectRig supplies the project, its
 * data module and a scripted user: a test sets the answers first, performs the action, then
 * compares the titles recorded in rig.user.asked. That list grows across steps, so tests clear it
 * where just the next step matters. Where the scripted user is not enough, a test swaps a
 * ProjectDialogs hook for its own lambda. Changes that travel as messages need the dispatch loop
 * to run before the unsaved flag is read.
 */
#include "ProjectRig.h"
#include "storage/AppSettings.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

using namespace projecttest;

// The question is expected where both the change and the setting are there. With either missing,
// the close goes ahead and the scripted cancel is not consulted, which is why the last two rows
// expect a closed project despite Answer::cancel.
TEST (ProjectLifecycle, CloseAsksToSaveChangesOnlyWhenItShouldAndCancelKeepsEverything)
{
    const struct
    {
        bool changed;
        bool askSetting;
        Answer answer;
        bool expectQuestion;
        bool expectClosed;
    } cases[] = {
        { true, true, Answer::cancel, true, false },
        { true, true, Answer::no, true, true },
        { true, false, Answer::cancel, false, true },
        { false, true, Answer::cancel, false, true },
    };

    for (const auto& c : cases)
    {
        ProjectRig rig;
        rig.settings.get().setValue ("ShowSaveDialogOnClose", c.askSetting);
        rig.addFreeGain();
        // The save comes after the plug-in is added, so the project starts unchanged and the flag
        // depends on the row's setChanged alone.
        ASSERT_TRUE (rig.project().doSaveProject (rig.file ("Show.rack2"), true, false));
        rig.user.closeAnswer = c.answer;

        if (c.changed)
            rig.project().setChanged();

        EXPECT_EQ (rig.project().closeProject(), c.expectClosed);
        EXPECT_EQ (rig.user.asked.contains ("Save Project?"), c.expectQuestion);
        EXPECT_EQ (rig.numPlugins(), c.expectClosed ? 0 : 1);
        // A closed project has no unsaved changes, whatever the row began with. In the first row
        // the cancel keeps the project open, so its change must still be marked.
        EXPECT_EQ (rig.project().hasUnsavedChanges(), ! c.expectClosed && c.changed);
    }
}

// The project has no file yet, so answering yes to the save question leads on to the file chooser.
// No file is scripted for it at first, which counts as cancelling, and the close must then be
// given up rather than lose the changes.
TEST (ProjectLifecycle, SavingOnCloseThenCancellingTheChooserAbandonsTheClose)
{
    ProjectRig rig;
    rig.addFreeGain();
    rig.project().setChanged();
    rig.user.closeAnswer = Answer::yes;

    EXPECT_FALSE (rig.project().closeProject());
    // The order matters: first the question of the close, then the chooser opened by the yes.
    EXPECT_EQ (rig.user.asked, juce::StringArray ("Save Project?", "Save project"));
    EXPECT_EQ (rig.numPlugins(), 1);
    EXPECT_TRUE (rig.project().hasUnsavedChanges());

    // Choosing a file saves and closes.
    rig.user.fileToSave = rig.file ("Saved.rack2");
    // The answer is still yes, so this close takes the same path again, and this time the chooser
    // returns a file.
    EXPECT_TRUE (rig.project().closeProject());
    EXPECT_TRUE (rig.user.fileToSave.existsAsFile());
    EXPECT_EQ (rig.numPlugins(), 0);
    EXPECT_EQ (rig.project().getProjectName(), "No Project");
    EXPECT_EQ (rig.project().getRecentProjectFile (0), rig.user.fileToSave);
}

// Saves one free and one chained plug-in, closes and reopens. The processor ids are noted before
// the save, as they are what proves that the same plug-ins came back in the same roles and not
// just the same number of them.
TEST (ProjectLifecycle, ASavedProjectOpensAgainWithItsPluginsChainsAndFile)
{
    ProjectRig rig;
    const auto freeId = rig.addFreeGain()->getProcessorId();
    const auto chainedId = rig.addGainInChain()->getProcessorId();
    const auto file = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (file, true, false));
    ASSERT_TRUE (rig.project().closeProject());
    ASSERT_EQ (rig.numPlugins(), 0);

    rig.project().openProject (file);

    EXPECT_EQ (rig.project().getProjectName(), "Show");
    EXPECT_EQ (rig.numChains(), 1);
    ASSERT_EQ (rig.numPlugins(), 2);
    EXPECT_NE (rig.data->getPluginManager()->getPluginById (freeId), nullptr);
    EXPECT_TRUE (rig.data->getPluginManager()->getPluginById (chainedId)->isInsideChain());
    // Building the rig from the file goes through the same kind of additions as an edit does, yet
    // must leave the project unchanged.
    EXPECT_FALSE (rig.project().hasUnsavedChanges());
    // The load log must be gone from the settings folder once the load has completed.
    EXPECT_FALSE (getSettingsFolderFile (ProjectLoadLogger::fileName).exists());
    EXPECT_FALSE (rig.settings.get().getBoolValue ("PROJECTLOADING")) << "the start-up marker goes with a completed load";
    EXPECT_TRUE (rig.user.asked.isEmpty()) << rig.user.asked.joinIntoString (", ");
}

namespace
{
    // The ids of the process's threads. A plug-in built with JUCE runs a
    // message thread of its own for as long as any of its instances lives,
    // so a thread that came with the plug-ins and goes with the last of them
    // shows that they were really destroyed.
    std::set<juce::String> threadIds()
    {
        // Linux lists one directory for each thread of the process under /proc/self/task, named by
        // the thread's id. The result is a snapshot: threads may start or end right after it.
        std::set<juce::String> ids;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            ids.insert (task.getFileName());

        return ids;
    }

    // The elements of a that are not in b, so {10, 12, 15} without {12} gives {10, 15}.
    // std::set_difference needs both inputs sorted, which a std::set guarantees, and writes in
    // ascending order, so the end is a fitting insertion hint.
    std::set<juce::String> without (const std::set<juce::String>& a, const std::set<juce::String>& b)
    {
        std::set<juce::String> result;
        std::set_difference (a.begin(), a.end(), b.begin(), b.end(), std::inserter (result, result.end()));
        return result;
    }
} // namespace

// Watches threads to tell whether plug-ins were really destroyed, as the counts of the rig show
// just that they were removed. One plug-in is held by a shared pointer across the close: it must
// go on working, and its threads must end after it is let go.
TEST (ProjectLifecycle, ClosingDestroysEveryPluginItRemovedAndSparesOneStillHeld)
{
    const auto before = threadIds();
    ProjectRig rig;
    rig.addFreeGain();

    for (int i = 0; i < 12; ++i)
        rig.addGainInChain();

    auto held = rig.addFreeGain();
    const auto cameWithPlugins = without (threadIds(), before);
    // Without a thread that came along with the plug-ins the later comparisons would prove
    // nothing, so the test stops here.
    ASSERT_FALSE (cameWithPlugins.empty());

    // Adding the plug-ins changed the project, so the close may ask; answering no discards the rig
    // without a file chooser.
    rig.user.closeAnswer = Answer::no;
    ASSERT_TRUE (rig.project().closeProject());
    EXPECT_EQ (rig.numPlugins(), 0);
    EXPECT_EQ (rig.numChains(), 0);

    // Held elsewhere, the plug-in outlives the close, keeps its threads and
    // still plays.
    const auto afterClose = threadIds();
    // Taking away what was taken away leaves the intersection: the threads that came with the
    // plug-ins and are still running. With {21, 22, 23} before and {1, 21} after the close, the
    // inner call gives {22, 23} and the outer one {21}.
    const auto stillThere = without (cameWithPlugins, without (cameWithPlugins, afterClose));
    ASSERT_FALSE (stillThere.empty());
    ASSERT_NE (held->getPluginInstance(), nullptr);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // A new juce::AudioBuffer does not initialise its samples, so they are cleared before the
    // plug-in reads them.
    buffer.clear();
    // The instance has to be prepared before it processes, and the block size given here matches
    // the 64 samples of the buffer.
    held->getPluginInstance()->prepareToPlay (48000.0, 64);
    held->getPluginInstance()->processBlock (buffer, midi);
    held->getPluginInstance()->releaseResources();

    // With the last instance gone, the plug-in's own message thread ends;
    // a component the close kept a reference to would keep it running.
    held.reset();
    // The rig keeps its own reference to the chain, which is dropped too so that it cannot keep a
    // chained plug-in alive through the check below.
    rig.chain.reset();
    // Not empty means that at least one of the threads that outlived the close has now ended.
    EXPECT_FALSE (without (stillThere, threadIds()).empty()) << "a removed plug-in was never destroyed";
}

// The flag is worked out on load from a file that lacks it and names an older version. The next
// save writes the current version text, so from then on the version can no longer tell that the
// project is old: the flag itself has to be stored, or the following load would lose it.
TEST (ProjectLifecycle, AnOldProjectKeepsItsCompatibilityGainFlagWhenSavedAgain)
{
    ProjectRig rig;
    const auto file = rig.file ("Old.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (file, false, false));

    // As an older version wrote it: no flag, its own version text.
    juce::String error;
    auto tree = SafeValueTreeFile::read (file, error);
    // The save above wrote the file in today's form, so the flag is taken out and the version set
    // back to make it look old.
    tree.removeProperty ("fixGainBug", nullptr);
    tree.setProperty ("appVersion", "2020.2.1", nullptr);
    ASSERT_TRUE (SafeValueTreeFile::write (tree, file, error));

    rig.project().openProject (file);
    EXPECT_TRUE (rig.project().getFixGainBug());

    ASSERT_TRUE (rig.project().saveProject());
    const auto saved = SafeValueTreeFile::read (file, error);
    EXPECT_TRUE ((bool) saved["fixGainBug"]);
    EXPECT_EQ (saved["appVersion"].toString(), "2022.2.2");

    // Closing forgets it: a new project is not an old one.
    ASSERT_TRUE (rig.project().closeProject());
    EXPECT_FALSE (rig.project().getFixGainBug());
}

// The new file has to be read and checked before anything of the open project is torn down. Three
// kinds of bad file are tried: one cut short, one that is plain text and one that does not exist.
// For each the plug-in, the project file and the first recent entry must stay as they were.
TEST (ProjectLifecycle, ADamagedOrMissingFileIsRefusedBeforeTheOpenProjectCloses)
{
    ProjectRig rig;
    rig.addFreeGain();
    const auto current = rig.file ("Current.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (current, true, false));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (current.loadFileAsData (bytes));
    const auto damaged = rig.file ("Damaged.rack2");
    // Cutting the last 7 bytes off a good project leaves a valid beginning, so a check of the
    // start of the file alone would not notice.
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize() - 7));
    const auto notAProject = rig.file ("Text.rack2");
    ASSERT_TRUE (notAProject.replaceWithText ("hello"));

    const auto gone = rig.file ("Gone.rack2");

    for (const auto& bad : { damaged, notAProject, gone })
    {
        rig.user.asked.clear();
        EXPECT_FALSE (rig.project().closeProject (bad));
        // One warning and nothing else: a save question here would mean that the close had already
        // begun.
        EXPECT_EQ (rig.user.asked, juce::StringArray ("warning: Can't load project"));
        EXPECT_EQ (rig.numPlugins(), 1);
        EXPECT_EQ (rig.project().getProjectFile(), current);
        EXPECT_EQ (rig.project().getRecentProjectFile (0), current);
    }
}

// Reopening the open project and saving the changes on the way: the rig that
// comes back is the one just saved, not the file as it was before the save,
// which the next save would otherwise write over the changes.
TEST (ProjectLifecycle, ReopeningAfterSavingOnCloseLoadsWhatWasSaved)
{
    // The file holds no plug-in at first and the open rig one. The close saves to the very file
    // that is then loaded, so a count of 1 shows that it was read after the save; contents read
    // earlier would give 0.
    ProjectRig rig;
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    rig.addFreeGain();
    rig.project().setChanged();
    rig.user.closeAnswer = Answer::yes;

    ASSERT_TRUE (rig.project().closeProject (show));
    EXPECT_EQ (rig.user.asked, juce::StringArray ("Save Project?"));
    EXPECT_EQ (rig.numPlugins(), 1);
    EXPECT_EQ (rig.project().getProjectFile(), show);
}

// The typed name must stay a plain file name in the project's own folder. The refused ones climb
// out of it, name a subfolder with either kind of slash, are blank, or belong to another project.
// "Other" is typed without an extension and yet collides with Other.rack2, so the extension has to
// be added before the check for an existing file.
TEST (ProjectLifecycle, RenameRefusesNamesOutsideTheFolderAndExistingFiles)
{
    ProjectRig rig;
    const auto original = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (original, true, false));
    const auto other = rig.file ("Other.rack2");
    ASSERT_TRUE (other.replaceWithText ("someone else's project"));

    for (const auto* refused : { "../Escaped", "sub/Show", "sub\\Show", "  ", "Other" })
    {
        rig.user.asked.clear();
        rig.user.typedName = refused;
        rig.project().renameProject();
        // The first title is the prompt for the name, the second the refusal.
        EXPECT_EQ (rig.user.asked, juce::StringArray ("Rename Project", "warning: Rename Project")) << refused;
        EXPECT_EQ (rig.project().getProjectFile(), original) << refused;
    }

    EXPECT_EQ (other.loadFileAsString(), "someone else's project");
    EXPECT_TRUE (original.existsAsFile());

    rig.user.typedName = "Tour";
    rig.project().renameProject();
    EXPECT_EQ (rig.project().getProjectFile(), rig.file ("Tour.rack2"));
    EXPECT_TRUE (rig.file ("Tour.rack2").existsAsFile());
    // A rename moves the file, so the old name must be gone and the first recent entry must follow
    // to the new one.
    EXPECT_FALSE (original.exists());
    EXPECT_EQ (rig.project().getRecentProjectFile (0), rig.file ("Tour.rack2"));
}

// Save and Save As wrote the name as typed, which Open (listing "*.rack2")
// then could not find. The chooser proposes the project's name, and a name
// without the extension gets it; a project file the chooser did not warn
// about is replaced only when the user agrees.
TEST (ProjectLifecycle, SaveAndSaveAsProposeTheProjectsNameAndAddTheExtension)
{
    ProjectRig rig;
    const auto taken = rig.file ("Taken.rack2");
    ASSERT_TRUE (taken.replaceWithText ("someone else's project"));

    juce::File proposed;
    juce::String typed;
    // The replacement records the title itself, keeps the proposed file for the checks and answers
    // with whatever typed holds at the time of the call, so the loop below can change the answer
    // by assigning to typed.
    ProjectDialogs::chooseFileToSave = [&] (const juce::String& title, const juce::File& start, const juce::String&)
    {
        rig.user.asked.add (title);
        proposed = start;
        return rig.file (typed);
    };

    // Untitled: "Save" runs the chooser. Then "Save As" under other names.
    const struct
    {
        // The rows build on each other, as each proposal comes from the name saved before.
        // "Tour.RACK2" keeps its extension whatever the case, and the next proposal is
        // "Tour.rack2". In "v1.2" the ".2" does not count as a project extension, so the file
        // becomes "v1.2.rack2". The declined "Taken" leaves the project where it was, so the last
        // row is offered "v1.2.rack2" again. A null saved name means that the save must not
        // happen.
        bool saveAs;
        const char* typed;
        bool replace;
        const char* proposed;
        const char* saved;
    } cases[] = {
        { false, "My Show", false, "Untitled Project.rack2", "My Show.rack2" },
        { true, "Tour.RACK2", false, "My Show.rack2", "Tour.RACK2" },
        { true, "v1.2", false, "Tour.rack2", "v1.2.rack2" },
        { true, "Taken", false, "v1.2.rack2", nullptr },
        { true, "Taken", true, "v1.2.rack2", "Taken.rack2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto before = rig.project().getProjectFile();
        typed = c.typed;
        rig.user.yesNoAnswer = c.replace;
        rig.user.asked.clear();

        EXPECT_EQ (c.saveAs ? rig.project().saveProjectAs() : rig.project().saveProject(), c.saved != nullptr);
        EXPECT_EQ (proposed.getFileName(), juce::String (c.proposed));

        if (c.saved == nullptr)
        {
            EXPECT_EQ (rig.project().getProjectFile(), before);
            EXPECT_EQ (taken.loadFileAsString(), "someone else's project");
            // The title appears twice because the chooser and the question about replacing the
            // file share it.
            EXPECT_EQ (rig.user.asked, juce::StringArray ("Save project as", "Save project as")) << "asked before replacing";
            continue;
        }

        EXPECT_EQ (rig.project().getProjectFile(), rig.file (c.saved));
        EXPECT_TRUE (rig.file (c.saved).existsAsFile());
        // A name typed with its extension is the saved file itself, as with "Tour.RACK2", so the
        // check applies to the names that had to be completed.
        EXPECT_FALSE (rig.file (c.typed).exists() && juce::String (c.typed) != c.saved) << "nothing under the name as typed";
        EXPECT_TRUE (juce::WildcardFileFilter (KsProject::filePattern, {}, {}).isFileSuitable (rig.file (c.saved))) << "Open lists it";
    }

    EXPECT_NE (taken.loadFileAsString(), "someone else's project");
}

// With no recent project and no documents folder, the chooser starts in the
// home folder rather than proposing "Documents" as a name there.
TEST (ProjectLifecycle, TheSaveChooserStartsInAFolderThatExists)
{
    ProjectRig rig;
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The fallback to the home folder can be reached just when there is no documents folder, so
    // the test stops on a home that has one.
    ASSERT_FALSE (documents.exists()) << "the test's home has no documents folder";
    // With the list of recent projects removed, the module created below has no earlier project
    // whose folder it could start in.
    getSettingsFolderFile (RecentProjects::fileName).deleteFile();

    juce::File proposed;
    ProjectDialogs::chooseFileToSave = [&] (const juce::String&, const juce::File& start, const juce::String&)
    {
        proposed = start;
        // An empty file stands for a cancelled chooser, which is why saveProject is expected to
        // return false.
        return juce::File();
    };

    DataModule::Ptr fresh { new DataModule (false) };
    EXPECT_FALSE (fresh->getProject()->saveProject());
    EXPECT_EQ (proposed, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Untitled Project.rack2"));
}

// A rename that cannot happen says so rather than leaving the user to guess.
TEST (ProjectLifecycle, RenameWithoutAProjectFileWarns)
{
    // No project was saved in this rig, so there is no file to rename. The name is still asked
    // for, and the warning follows.
    ProjectRig rig;
    rig.user.typedName = "Tour";
    rig.project().renameProject();
    EXPECT_EQ (rig.user.asked, juce::StringArray ("Rename Project", "warning: Rename Project"));
    EXPECT_EQ (rig.project().getProjectFile(), juce::File());
}

// The open's own changes are no edit, whatever message they leave behind;
// every edit the user makes after it is, the first one too.
TEST (ProjectLifecycle, EveryEditAfterAnOpenIsAChangeAndTheOpenItselfIsNone)
{
    ProjectRig rig;
    rig.addGainInChain();
    rig.addFreeGain();
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    rig.user.closeAnswer = Answer::no;

    // The first entry makes no edit and serves as the control: the open followed by a close must
    // then not ask. The others change the rig in different ways and must each lead to the
    // question.
    const std::pair<const char*, std::function<void()>> edits[] = {
        { "nothing", [] {} },
        { "add chain", [&] { rig.data->getAudioCore()->getChainManager()->createChain ("Added"); } },
        { "add plug-in", [&] { rig.addFreeGain(); } },
        { "rename", [&] { rig.data->getAudioCore()->getChainManager()->getChain (0)->setName ("Renamed", true); } },
        { "move a gain", [&] { rig.data->getPluginManager()->getPlugin (0)->setOutputGain (0.5f, true); } },
    };

    for (const auto& [what, edit] : edits)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (rig.project().closeProject (show));
        // Shows that the edit of the previous round was discarded: the chain "Added" would make it
        // two.
        ASSERT_EQ (rig.numChains(), 1);
        // Messages posted during the open arrive while the loop runs, and those must not mark the
        // project changed either. Reading the flag straight away would miss late ones.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_FALSE (rig.project().hasUnsavedChanges()) << "opening is no change";

        rig.user.asked.clear();
        edit();
        // Gives the change messages of the edit time to arrive before the close decides whether to
        // ask.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        ASSERT_TRUE (rig.project().closeProject());
        EXPECT_EQ (rig.user.asked.contains ("Save Project?"), juce::String (what) != "nothing");
    }
}

// Properties of a section that nothing in the rig takes up must be carried from the load to the
// next save, and be dropped with the close so that they do not leak into a new project.
TEST (ProjectLifecycle, SectionsWithoutAnOwnerYetSurviveALoadAndSave)
{
    ProjectRig rig;
    const auto file = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (file, true, false));

    juce::String error;
    auto tree = SafeValueTreeFile::read (file, error);
    // The value is larger than a signed 32-bit int can hold, so it is stored as an int64; a round
    // trip through int would change it and fail the comparison below.
    tree.getChildWithName ("Workspaces").setProperty ("activeWorkspace", (juce::int64) 4294967295, nullptr);
    ASSERT_TRUE (SafeValueTreeFile::write (tree, file, error));

    rig.project().openProject (file);
    ASSERT_TRUE (rig.project().saveProject());

    const auto saved = SafeValueTreeFile::read (file, error);
    // isEquivalentTo compares type, properties and children, so the whole section has to match and
    // not just the property set above.
    EXPECT_TRUE (saved.getChildWithName ("Workspaces").isEquivalentTo (tree.getChildWithName ("Workspaces")));

    // A new project starts without them.
    ASSERT_TRUE (rig.project().closeProject());
    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("New.rack2"), true, false));
    EXPECT_FALSE (SafeValueTreeFile::read (rig.file ("New.rack2"), error).getChildWithName ("Workspaces").hasProperty ("activeWorkspace"));
}

// The manager belongs to the data module and outlives the project: the same pointer is used before
// the close, after it and after the open. The close empties its lists, the open fills them again
// in their order along with the show control settings.
TEST (ProjectLifecycle, CueListsComeBackWithTheProjectAndGoWithItsClose)
{
    ProjectRig rig;
    auto* cueLists = rig.data->getCueListManager();
    cueLists->addCueList()->setName ("Act 1");
    cueLists->addCueList()->setName ("Act 2");
    cueLists->setShowControlEnabled (true);
    cueLists->setShowControlId (5);

    const auto file = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (file, true, false));
    ASSERT_TRUE (rig.project().closeProject());
    EXPECT_EQ (cueLists->getNumCueLists(), 0);
    // Loading and closing must both leave the cue lists processing; it is checked after each of
    // them.
    EXPECT_TRUE (cueLists->isProcessing());

    rig.project().openProject (file);
    ASSERT_EQ (cueLists->getNumCueLists(), 2);
    EXPECT_EQ (cueLists->getCueList (0)->getName(), "Act 1");
    EXPECT_EQ (cueLists->getCueList (1)->getName(), "Act 2");
    EXPECT_TRUE (cueLists->isShowControlEnabled());
    EXPECT_EQ (cueLists->getShowControlId(), 5);
    EXPECT_TRUE (cueLists->isProcessing());
}

namespace
{
// Puts a dialog hook back when the test ends.
template <typename Hook>
struct ReplacedHook
{
    // saved is copied from the hook before the body overwrites it. The replacement has to be of
    // the hook's exact type, as Hook is deduced from both arguments, so callers wrap their lambda
    // in a std::function.
    ReplacedHook (Hook& h, Hook replacement) : hook (h), saved (h) { hook = std::move (replacement); }
    // Runs on an early return from a failed ASSERT as well, so a lambda that captures the test's
    // locals does not stay in the hook after they are gone.
    ~ReplacedHook() { hook = saved; }
    Hook& hook;
    Hook saved;
};
} // namespace

// Saving a template must leave the open project alone: its file, description, unsaved changes and
// recent entry stay. The name typed for it follows the same rule as a rename, so a path out of the
// templates folder is refused with a warning.
TEST (ProjectLifecycle, TemplatesAreSavedAsRack2UnderSafeNamesAndFoundWhateverTheCase)
{
    ProjectRig rig;
    const auto current = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (current, true, false));
    rig.project().setChanged();

    juce::String typed;
    ReplacedHook askTemplate (ProjectDialogs::askTemplate, std::function<bool (juce::String&, juce::String&)> ([&] (juce::String& name, juce::String& text)
    {
        name = typed;
        text = "Two vocals, one guitar";
        return true;
    }));

    // typed is still empty, so the template falls back to the name "New Template".
    rig.project().saveAsTemplate();
    const auto unnamed = KsProject::getTemplatesFolder().getChildFile ("New Template.RACK2");
    ASSERT_TRUE (unnamed.existsAsFile());

    // readProjectTree fills this tree with the header, where the template mark and the description
    // are stored.
    juce::ValueTree header ("Header");
    KsProject::readProjectTree (unnamed, header);
    EXPECT_TRUE ((bool) header["isTemplate"]);
    EXPECT_EQ (header["description"].toString(), "Two vocals, one guitar");

    // The project itself is as it was.
    EXPECT_EQ (rig.project().getProjectFile(), current);
    EXPECT_EQ (rig.project().getDescription(), juce::String());
    EXPECT_TRUE (rig.project().hasUnsavedChanges());
    EXPECT_EQ (rig.project().getRecentProjectFile (0), current);

    typed = "../Escaped";
    rig.project().saveAsTemplate();
    EXPECT_TRUE (rig.user.asked.contains ("warning: New Template"));
    EXPECT_FALSE (KsProject::getTemplatesFolder().getParentDirectory().getChildFile ("Escaped.RACK2").exists());

    // The choosers' pattern finds templates and projects alike.
    const juce::WildcardFileFilter filter (KsProject::filePattern, "*", {});
    // The template ends in .RACK2 and the project in .rack2, so the pattern has to match without
    // regard to case.
    EXPECT_TRUE (filter.isFileSuitable (unnamed));
    EXPECT_TRUE (filter.isFileSuitable (current));
    EXPECT_FALSE (filter.isFileSuitable (rig.file ("notes.txt")));
}

// The number of plug-ins tells which project is loaded: the template was saved with one, the open
// show has two. The hook hands back choice and ok, which the steps below change to play a pick, a
// cancel, an unreadable template and an empty project.
TEST (ProjectLifecycle, ANewProjectFromATemplateIsUntitledAndACancelledOrRefusedOneChangesNothing)
{
    ProjectRig rig;
    rig.addFreeGain();
    ASSERT_TRUE (KsProject::getTemplatesFolder().createDirectory());
    const auto templateFile = KsProject::getTemplatesFolder().getChildFile ("Band.RACK2");
    ASSERT_TRUE (rig.project().doSaveProject (templateFile, false, true));
    rig.addFreeGain();
    // Saved again so that the project is unchanged, and newProject then has no reason to ask about
    // saving.
    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("Show.rack2"), true, false));

    juce::File choice = templateFile;
    bool ok = true;
    ReplacedHook chooseTemplate (ProjectDialogs::chooseTemplate, std::function<bool (const juce::File&, juce::File&)> ([&] (const juce::File&, juce::File& chosen)
    {
        chosen = choice;
        return ok;
    }));

    rig.project().newProject();
    EXPECT_TRUE (rig.user.asked.isEmpty()) << rig.user.asked.joinIntoString (", ");
    EXPECT_EQ (rig.numPlugins(), 1) << "the template's one plug-in";
    // The project must not take over the template's file, or the next save would write over the
    // template.
    EXPECT_EQ (rig.project().getProjectName(), "No Project");
    EXPECT_EQ (rig.project().getRecentProjectFile (0), rig.file ("Show.rack2")) << "a template is no recent project";

    // Cancelled, or a template that cannot be read: the open project stays
    // exactly as it was, its file included.
    rig.addFreeGain();
    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("Show.rack2"), true, false));
    // choice still names the good template, so what keeps the project open is the false result
    // alone.
    ok = false;
    rig.project().newProject();
    EXPECT_EQ (rig.numPlugins(), 2);
    EXPECT_EQ (rig.project().getProjectName(), "Show");

    const auto broken = KsProject::getTemplatesFolder().getChildFile ("Broken.RACK2");
    ASSERT_TRUE (broken.replaceWithText ("not a project"));
    ok = true;
    choice = broken;
    rig.project().newProject();
    // The list was not cleared since the start of the test, so this also shows that neither the
    // template nor the cancel raised a question.
    EXPECT_EQ (rig.user.asked, juce::StringArray ("warning: Can't load project"));
    EXPECT_EQ (rig.numPlugins(), 2);
    EXPECT_EQ (rig.project().getProjectName(), "Show");

    // An empty choice gives an empty project (after the save question).
    rig.user.closeAnswer = Answer::no;
    ok = true;
    choice = juce::File();
    rig.project().newProject();
    EXPECT_EQ (rig.numPlugins(), 0);
}

// The recent entry names the project that is open, whose file has been deleted. Opening it must
// stop at the warning, with the plug-in still in the rig.
TEST (ProjectLifecycle, ARecentProjectThatWasMovedIsReportedAndNothingCloses)
{
    ProjectRig rig;
    rig.addFreeGain();
    const auto gone = rig.file ("Gone.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (gone, true, false));
    ASSERT_TRUE (gone.deleteFile());

    rig.project().openRecentProject (0);
    EXPECT_EQ (rig.user.asked, juce::StringArray ("warning: Project not found"));
    EXPECT_EQ (rig.numPlugins(), 1);
    EXPECT_EQ (rig.project().getProjectName(), "No Project");
}

// A plug-in that is not installed on this machine must not keep the rest of
// the show from loading.
TEST (ProjectLifecycle, AProjectWithAPluginThatIsNotInstalledLoadsTheRest)
{
    // Silent loading leaves out the question but must come to the same result: the installed
    // plug-in is there and the project has its name.
    for (const bool silent : { false, true })
    {
        ProjectRig rig;
        rig.settings.get().setValue ("silentProjectLoad", silent);
        rig.addFreeGain();
        const auto keptId = rig.addFreeGain()->getProcessorId();
        const auto file = rig.file ("Tour.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (file, true, false));

        juce::String error;
        auto tree = SafeValueTreeFile::read (file, error);
        auto missing = tree.getChildWithName ("Plugins").getChild (0);
        missing.setProperty ("pluginTypeId", "VST3-Nowhere-1234abcd-5678", nullptr);
        missing.setProperty ("pluginTypeName", "Nowhere", nullptr);
        ASSERT_TRUE (SafeValueTreeFile::write (tree, file, error));

        juce::StringArray confirmed;
        // Records the titles and answers no, so the load has to go on past a declined "Plugin not
        // found".
        ReplacedHook confirm (ProjectDialogs::confirm, std::function<bool (const juce::String&, const juce::String&)> ([&] (const juce::String& title, const juce::String&)
        {
            confirmed.add (title);
            return false;
        }));

        ASSERT_TRUE (rig.project().closeProject());
        rig.project().openProject (file);

        EXPECT_EQ (confirmed, silent ? juce::StringArray() : juce::StringArray ("Plugin not found"));
        ASSERT_EQ (rig.numPlugins(), 1);
        // The first entry was made unknown and the second kept, so it is the id of the second that
        // must be found.
        EXPECT_NE (rig.data->getPluginManager()->getPluginById (keptId), nullptr);
        EXPECT_EQ (rig.project().getProjectName(), "Tour");
    }
}

// The close shows its step in the progress window and hides it when nothing
// is to be loaded; a load that follows goes on in the same window.
TEST (ProjectLifecycle, ACloseAndALoadShowTheStepTheyAreAtAndHideTheirProgressWhenDone)
{
    ProjectRig rig;
    rig.addFreeGain();
    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));

    juce::StringArray shown;
    // Set at the first "Closing project" and then left alone, as the later reload shows that step
    // again with the rig already empty.
    int pluginsWhenClosing = -1;
    const auto previous = ProjectDialogs::showProgress;
    ProjectDialogs::showProgress = [&] (const juce::String& step)
    {
        if (step == "Closing project" && pluginsWhenClosing < 0)
            pluginsWhenClosing = rig.numPlugins();

        shown.add (step);
    };
    // Both results are kept and asserted after the hook is put back. An ASSERT here would leave
    // the test early, with a hook that refers to locals no longer there.
    const bool closed = rig.project().closeProject();
    EXPECT_EQ (pluginsWhenClosing, 1) << "shown while the old rig is still there";
    const auto closeSteps = shown;
    shown.clear();
    const bool opened = rig.project().closeProject (show);
    ProjectDialogs::showProgress = previous;

    ASSERT_TRUE (closed);
    // An empty step is the sign to hide the window.
    EXPECT_EQ (closeSteps, juce::StringArray ("Closing project", ""));

    ASSERT_TRUE (opened);
    // The fixed positions below are read just when the list is long enough.
    ASSERT_GT (shown.size(), 3);
    EXPECT_EQ (shown[0], "Closing project");
    EXPECT_EQ (shown[1], "Loading project") << "the load goes on in the window, which stays";
    EXPECT_TRUE (shown.contains ("plugin " + testplugins::describe (testplugins::Kind::gain).descriptiveName));
    EXPECT_TRUE (shown.contains ("Cuelists"));
    EXPECT_EQ (shown[shown.size() - 1], juce::String()) << "the window goes with the load";
}

// The last-state recall of a load goes through the snapshot list, which must
// not show it, nor the snapshot recalled before the save, as recalled.
TEST (ProjectLifecycle, GlobalSnapshotsComeBackWithTheirIdsAndNoneIsRecalled)
{
    ProjectRig rig;
    rig.data->createGlobalSnapshotList (nullptr);
    auto* list = rig.data->getGlobalSnapshotList();
    const auto pluginId = rig.addGainInChain()->getProcessorId();
    auto* snapshot = list->createSnapshotWithDialog ("Verse");
    ASSERT_NE (snapshot, nullptr);
    const auto snapshotId = snapshot->getId();
    // Makes a snapshot current before the save, so that the check for none after the load has
    // something to prove.
    list->recallSnapshot (snapshot);
    ASSERT_EQ (list->getCurrentSnapshot(), snapshot);

    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    ASSERT_TRUE (rig.project().closeProject());
    ASSERT_EQ (list->getNumSnapshots(), 0);
    // Loads through the same list object, which the close has emptied but not replaced.
    ASSERT_TRUE (rig.project().closeProject (show));

    ASSERT_EQ (list->getNumSnapshots(), 1);
    EXPECT_EQ (list->getSnapshot (0)->getId(), snapshotId);
    EXPECT_EQ (list->getCurrentSnapshot(), nullptr);
    ASSERT_EQ (rig.numPlugins(), 1);
    EXPECT_EQ (rig.data->getPluginManager()->getPlugin (0)->getProcessorId(), pluginId);
}

// Plug-ins moved, copied or handed to another chain change the rig the
// project saves, though no change message reaches it: each marks the project
// changed, so that closing asks to save.
TEST (ProjectLifecycle, PluginsRearrangedInAndBetweenChainsMarkTheProjectChanged)
{
    ProjectRig rig;
    auto first = rig.addGainInChain();
    auto second = rig.addGainInChain();
    auto other = rig.data->getAudioCore()->getChainManager()->createChain ("Other");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    auto& chain = *rig.chain;

    // The edits run in order on the same rig. The first turns first, second into second, first;
    // the third takes the first plug-in out of the chain; the last leaves the second one in place
    // and puts a copy into the other chain.
    const std::pair<const char*, std::function<void()>> edits[] = {
        { "moved inside its chain", [&] { chain.movePlugin (1, first.get(), false); } },
        { "copied inside its chain", [&] { chain.movePlugin (0, first.get(), true); } },
        { "moved into another chain", [&] { chain.transferPlugin (first.get(), *other, false, -1); } },
        { "copied into another chain", [&] { chain.transferPlugin (second.get(), *other, true, 0); } },
    };

    for (const auto& [what, edit] : edits)
    {
        // Lets messages still pending from the previous edit arrive before the save, so that they
        // cannot mark the project afterwards and make this edit pass by accident.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_TRUE (rig.project().doSaveProject (rig.file ("show.rack2"), true, false));
        ASSERT_FALSE (rig.project().hasUnsavedChanges());

        edit();
        // Read without running the dispatch loop, so the edit itself has to set the mark before it
        // returns.
        EXPECT_TRUE (rig.project().hasUnsavedChanges()) << what;
    }

    // A move to where the plug-in already stands changes nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (rig.project().doSaveProject (rig.file ("show.rack2"), true, false));
    // The index is looked up because the edits above have shifted it.
    chain.movePlugin (chain.indexOfPlugin (second.get()), second.get(), false);
    EXPECT_FALSE (rig.project().hasUnsavedChanges());
}
