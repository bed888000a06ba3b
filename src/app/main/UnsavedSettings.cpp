/*
 * Turns the outcome of each settings write into notices and terminal lines, and hands what the
 * quit could not write to KeptSettings. takeBack runs before there is a notice window, so it
 * leaves its message in takenBack for startTelling, which also hooks tellOutcome to
 * SettingsWrites. From then on toldNow holds the notice text per file, until tellAtQuit sets
 * quitting and later failures are kept one by one instead.
 */
#include "app/main/UnsavedSettings.h"
#include "app/crash/RunMarker.h"
#include "project/ProjectDialogs.h"
#include "storage/KeptSettings.h"

#include <iostream>
#include <map>

namespace UnsavedSettings
{
namespace
{
    const juce::String title ("Settings not written");
    const juce::String takenBackTitle ("Settings taken back");

    void tellOnTerminal (const juce::String& message) { std::cerr << "Kestrum: " << message << std::endl; }

    // What the notice says now of each file, to take it back when a write of
    // it works again.
    std::map<juce::String, juce::String>& toldNow()
    {
        static std::map<juce::String, juce::String> told;
        return told;
    }

    // What takeBack did, until the notice window can tell it.
    juce::String& takenBack()
    {
        static juce::String message;
        return message;
    }

    // Set by tellAtQuit and not cleared again: from then on tellOutcome keeps a failed file at
    // once and uses the terminal alone.
    bool quitting = false;

    juce::String namesOf (const std::vector<SettingsWrites::Unwritten>& files)
    {
        juce::StringArray names;

        for (const auto& unwritten : files)
            names.add (unwritten.file.getFileName());

        return names.joinIntoString (", ");
    }

    // Keeps the files elsewhere; the message that says where, or that they
    // are lost.
    juce::String keep (const std::vector<SettingsWrites::Unwritten>& files)
    {
        juce::String error;
        // The list must not be empty: tellAtQuit returns before it calls with none, and
        // tellOutcome passes exactly one. With several files, the first one's reason stands for
        // them all.
        const auto failure = files.front().failure;

        if (KeptSettings::keep (files, RunMarker::thisRun(), error))
            return failure + ". What this run could not write (" + namesOf (files) + ") is kept in "
                   + KeptSettings::getFolder().getFullPathName()
                   + "; the next start puts it back, and will not take this quit for a crash.";

        return failure + ". It could not be kept elsewhere either (" + error + "): what this run could not write ("
               + namesOf (files) + ") is lost, and the next start may take this quit for a crash.";
    }

    void tellOutcome (const juce::File& file, const juce::String& failure)
    {
        if (quitting)
        {
            // Written as the program ends, once the quit has kept the rest.
            for (const auto& unwritten : SettingsWrites::getUnwritten())
                if (failure.isNotEmpty() && unwritten.file == file)
                    tellOnTerminal (keep ({ unwritten }));

            return;
        }

        // Keyed by full path, so files of the same name in different folders have their own
        // notices. A first outcome starts from an empty text.
        auto& told = toldNow()[file.getFullPathName()];
        // An empty failure means the write worked; the empty message then takes back what was told
        // of this file.
        const auto message = failure.isEmpty()
                                 ? juce::String()
                                 : failure + ". The running program keeps these settings and writes them again at their "
                                             "next change and at the quit; should that fail too, the quit keeps them "
                                             "elsewhere and says where.";

        if (message.isNotEmpty())
            tellOnTerminal (failure);

        ProjectDialogs::retell (title, told, message);
    }
} // namespace

void takeBack()
{
    const auto result = KeptSettings::takeBack();
    auto& message = takenBack();

    if (! result.files.isEmpty())
        message << "The last run that quit could not write " << result.files.joinIntoString (", ") << " ("
                << result.failure << "); its quit kept them in " << KeptSettings::getFolder().getFullPathName()
                << ", and they are back in the settings folder now.";

    // Both parts can apply: with one file put back and another left, the message holds two
    // sentences, parted by the space added here.
    if (! result.left.isEmpty())
        message << (message.isEmpty() ? "" : " ") << "What the last run's quit kept of " << result.left.joinIntoString (", ")
                << " in " << KeptSettings::getFolder().getFullPathName()
                << " could not be put back into the settings folder (" << result.error
                << "); it stays there, and the next start tries again.";

    if (message.isNotEmpty())
        tellOnTerminal (message);
}

void startTelling (const juce::String& unsavedQuitOfRunBefore)
{
    SettingsWrites::onOutcome = tellOutcome;

    if (takenBack().isNotEmpty())
        ProjectDialogs::tell (takenBackTitle, takenBack());

    if (unsavedQuitOfRunBefore.isNotEmpty())
        ProjectDialogs::tell (title, "The last run quit as asked, but " + unsavedQuitOfRunBefore
                                         + ", so its clean-run marker stayed set; that quit was no crash. The settings it "
                                           "could not write are kept in "
                                         + KeptSettings::getFolder().getFullPathName() + ".");

    // These writes failed before the hook was set, so tellOutcome has not heard of them; they are
    // told now as if they had just failed.
    for (const auto& unwritten : SettingsWrites::getUnwritten())
        tellOutcome (unwritten.file, unwritten.failure);
}

void tellAtQuit()
{
    // Retried before the list is read, so that only files that still fail are kept elsewhere.
    SettingsWrites::retry();
    const auto files = SettingsWrites::getUnwritten();
    // Set even when nothing is left unwritten, as a write after this point can still fail and must
    // then be kept by tellOutcome.
    quitting = true;

    if (files.empty())
        return;

    const auto message = keep (files);
    tellOnTerminal (message);
    ProjectDialogs::tell (title, message);
}
} // namespace UnsavedSettings
