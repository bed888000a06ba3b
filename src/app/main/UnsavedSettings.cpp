#include "app/main/UnsavedSettings.h"
#include "app/crash/RunMarker.h"
#include "project/ProjectDialogs.h"
#include "storage/AppSettings.h"

#include <iostream>

namespace UnsavedSettings
{
namespace
{
    const juce::String title ("Settings not written");

    void tellOnTerminal (const juce::String& message) { std::cerr << "Kestrum: " << message << std::endl; }

    // What the notice says now, to take it back when a write works again.
    juce::String& toldNow()
    {
        static juce::String told;
        return told;
    }

    void tellOutcome (const juce::String& failure)
    {
        auto& told = toldNow();

        if (told.isNotEmpty())
            ProjectDialogs::untell (title, told);

        told = {};

        if (failure.isEmpty())
            return;

        told = failure + ". The running program keeps its settings and writes them again at their next change and at "
                         "the quit; should that fail too, the quit keeps them elsewhere and says where.";
        tellOnTerminal (failure);
        ProjectDialogs::tell (title, told);
    }
} // namespace

void startTelling (const juce::String& unsavedQuitOfRunBefore)
{
    SettingsStore::onWriteOutcome = [] (const SettingsStore& store, const juce::String& failure)
    {
        if (&store == appSettings)
            tellOutcome (failure);
    };

    if (unsavedQuitOfRunBefore.isNotEmpty())
        ProjectDialogs::tell (title, "The last run quit as asked, but " + unsavedQuitOfRunBefore
                                         + ", so its clean-run marker stayed set; that quit was no crash. The settings it "
                                           "changed were kept in " + RunMarker::getUnsavedSettingsFile().getFullPathName() + ".");

    if (appSettings != nullptr && appSettings->getWriteFailure().isNotEmpty())
        tellOutcome (appSettings->getWriteFailure());
}

void tellAtQuit()
{
    if (appSettings == nullptr || appSettings->getWriteFailure().isEmpty())
        return;

    const auto failure = appSettings->getWriteFailure();
    juce::String error, message;

    if (RunMarker::keepUnsavedSettings (*appSettings, failure, error))
        message = failure + ". The settings of this run are kept in " + RunMarker::getUnsavedSettingsFile().getFullPathName()
                  + "; the next start will not take this quit for a crash.";
    else
        message = failure + ". They could not be kept elsewhere either (" + error
                  + "): the settings of this run are lost, and the next start will take this quit for a crash.";

    tellOnTerminal (message);
    ProjectDialogs::tell (title, message);
}
} // namespace UnsavedSettings
