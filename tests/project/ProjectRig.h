/*
 * Runs a project without a person at the screen, by replacing the program's dialog hooks with
 * lambdas that answer from fields and record what was asked. The hooks are shared by the whole
 * process, so each recorder keeps the ones it found and puts them back when it is destroyed;
 * recorders that replace the same hooks must therefore end in reverse order of creation. A test
 * sets the answers, drives the project through the rig and then compares the recorded titles and
 * texts.
 */
#pragma once

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "project/DataModule.h"
#include "project/files/FileFailure.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "project/ProjectLoadLogger.h"
#include "project/files/ProjectStream.h"
#include "storage/SafeValueTreeFile.h"
#include "support/TemporarySettings.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

// The project of a fresh data module, in a folder of its own, with a user
// who answers from a script.
namespace projecttest
{
using Answer = ProjectDialogs::Answer;

// Answers the project's questions from a script and records every question
// and warning, in order.
struct ScriptedUser
{
    // The lambdas read the answer fields when a question comes, so a test can change an answer
    // between two loads. They hold this object's address: it must stay where it is while the hooks
    // are in place.
    ScriptedUser()
    {
        ProjectDialogs::askYesNoCancel = [this] (const juce::String& title, const juce::String&)
        {
            asked.add (title);
            return closeAnswer;
        };
        ProjectDialogs::askYesNo = [this] (const juce::String& title, const juce::String& message)
        {
            asked.add (title);
            yesNoTexts.add (message);
            return yesNoAnswer;
        };
        ProjectDialogs::askQuestion = [this] (const juce::String& title, const juce::String&)
        {
            asked.add (title);
            return yesNoAnswer;
        };
        // Declines whatever yesNoAnswer says; only the title is kept.
        ProjectDialogs::confirm = [this] (const juce::String& title, const juce::String&)
        {
            asked.add (title);
            return false;
        };
        // The prefix tells warnings from questions in the one list: "Can't set buffer size" is
        // recorded as "warning: Can't set buffer size".
        ProjectDialogs::warn = [this] (const juce::String& title, const juce::String&) { asked.add ("warning: " + title); };
        ProjectDialogs::notify = [this] (const juce::String& title, const juce::String& message)
        {
            asked.add ("notice: " + title);
            notices.add (message);
        };
        ProjectDialogs::chooseFileToSave = [this] (const juce::String& title, const juce::File&, const juce::String&)
        {
            asked.add (title);
            return fileToSave;
        };
        // Acts like a user who accepts the box: the name is overwritten with typedName, even when
        // that is empty.
        ProjectDialogs::askName = [this] (const juce::String& title, const juce::String&, juce::String& name)
        {
            asked.add (title);
            name = typedName;
            return true;
        };
    }

    ~ScriptedUser()
    {
        ProjectDialogs::askYesNoCancel = saved.askYesNoCancel;
        ProjectDialogs::askYesNo = saved.askYesNo;
        ProjectDialogs::askQuestion = saved.askQuestion;
        ProjectDialogs::confirm = saved.confirm;
        ProjectDialogs::warn = saved.warn;
        ProjectDialogs::notify = saved.notify;
        ProjectDialogs::chooseFileToSave = saved.chooseFileToSave;
        ProjectDialogs::askName = saved.askName;
    }

    // These initialisers run before the constructor's body, so they copy the hooks as they were
    // before the script took over. A further hook needs an entry here, its replacement in the
    // constructor and its return in the destructor.
    struct
    {
        decltype (ProjectDialogs::askYesNoCancel) askYesNoCancel = ProjectDialogs::askYesNoCancel;
        decltype (ProjectDialogs::askYesNo) askYesNo = ProjectDialogs::askYesNo;
        decltype (ProjectDialogs::askQuestion) askQuestion = ProjectDialogs::askQuestion;
        decltype (ProjectDialogs::confirm) confirm = ProjectDialogs::confirm;
        decltype (ProjectDialogs::warn) warn = ProjectDialogs::warn;
        decltype (ProjectDialogs::notify) notify = ProjectDialogs::notify;
        decltype (ProjectDialogs::chooseFileToSave) chooseFileToSave = ProjectDialogs::chooseFileToSave;
        decltype (ProjectDialogs::askName) askName = ProjectDialogs::askName;
    } saved;

    // Until a test says otherwise, the user cancels the three-way question and says no to the
    // others.
    Answer closeAnswer = Answer::cancel;
    bool yesNoAnswer = false;
    juce::File fileToSave;
    juce::String typedName;
    // Grows until a test clears it; clear it after the set-up to see only the questions of the
    // step under test.
    juce::StringArray asked;
    juce::StringArray notices; // the texts of the notices, in order
    juce::StringArray yesNoTexts; // the texts of the yes-or-no questions, in order
};

struct ProjectRig
{
    ProjectRig()
    {
        // The folder member only picks a free path; the directory itself is made here.
        folder.createDirectory();
        data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
    }
    ~ProjectRig() { folder.deleteRecursively(); }

    // A gain outside any chain: no chain is passed.
    std::shared_ptr<PluginContainer> addFreeGain()
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
        return plugin;
    }

    // The first call creates the chain and later calls reuse it, so two gains still give one
    // chain. The rig keeps that chain even when the project is closed, so add chain gains before
    // closing.
    std::shared_ptr<PluginContainer> addGainInChain()
    {
        if (chain == nullptr)
            chain = data->getAudioCore()->getChainManager()->createChain ("Chain");

        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, chain.get());
        chain->insertPlugin (plugin, -1);
        return plugin;
    }

    KsProject& project() { return *data->getProject(); }
    int numPlugins() const { return data->getPluginManager()->getNumPlugins(); }
    int numChains() const { return data->getAudioCore()->getChainManager()->getNumChains(); }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Order matters: members are destroyed from the last to the first, so the data module goes
    // while the scripted user and the temporary settings are still in place, and it is created
    // after both.
    TemporarySettings settings;
    ScriptedUser user;
    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<ProcessorChain> chain;
    // Test processes run side by side: a plain "projects" name could be taken
    // by two of them before either creates it.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("projects-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), "");
};

// Failures land here instead of in an alert box.
struct AlertRecorder
{
    // Both lists grow together, so messages[0] is the text belonging to titles[0].
    AlertRecorder()
    {
        FileFailure::showAlert = [this] (const juce::String& title, const juce::String& message)
        {
            titles.add (title);
            messages.add (message);
        };
    }

    ~AlertRecorder() { FileFailure::showAlert = previous; }

    // Copied before the constructor's body replaces the hook.
    decltype (FileFailure::showAlert) previous = FileFailure::showAlert;
    juce::StringArray titles;
    juce::StringArray messages;
};

// Records what the model tells in the notice window, and what it takes back.
struct NoticeRecorder
{
    NoticeRecorder()
    {
        // Title and text are joined into one entry, so "A" with "b" becomes "A: b". Withdrawals
        // use the same form and can be compared with what was told.
        ProjectDialogs::showNotice = [this] (const juce::String& title, const juce::String& message) { told.add (title + ": " + message); };
        ProjectDialogs::withdrawNotice = [this] (const juce::String& title, const juce::String& message)
        { withdrawn.add (title + ": " + message); };
    }

    ~NoticeRecorder()
    {
        ProjectDialogs::showNotice = previousShow;
        ProjectDialogs::withdrawNotice = previousWithdraw;
    }

    decltype (ProjectDialogs::showNotice) previousShow = ProjectDialogs::showNotice;
    decltype (ProjectDialogs::withdrawNotice) previousWithdraw = ProjectDialogs::withdrawNotice;
    juce::StringArray told, withdrawn;
};

// A saved project file's tree, read as the program reads it.
inline juce::ValueTree readProject (const juce::File& file)
{
    juce::String error;
    auto root = ProjectStream::read (file, error);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
    // read the caller still gets the invalid tree.
    EXPECT_TRUE (root.isValid()) << error;
    return root;
}
} // namespace projecttest
