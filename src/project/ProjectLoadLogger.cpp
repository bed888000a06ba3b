#include "project/ProjectLoadLogger.h"

#include "project/files/SafeXmlFile.h"
#include "app/AppSettings.h"

#include "project/ProjectDialogs.h"

ProjectLoadLogger::ProjectLoadLogger() = default;
ProjectLoadLogger::~ProjectLoadLogger() = default;

juce::String ProjectLoadLogger::begin()
{
    skipConfirmed = false;
    const auto file = getSettingsFolderFile (fileName);
    recording = true;
    lastCrashedAction = {};

    if (! file.existsAsFile())
        return {};

    // The program writes this file for itself, but it survives crashes and
    // may be cut short or replaced: it is read like any file from outside.
    juce::String error;

    if (auto element = SafeXmlFile::read (file, error, maxFileBytes))
        lastCrashedAction = element->getStringAttribute ("lastAction");
    else
        writeToDebugLog (juce::String (fileName) + " was not read, no load step is skipped: " + error);

    return lastCrashedAction;
}

void ProjectLoadLogger::setLastAction (const juce::String& step)
{
    if (! recording)
        return;

    juce::XmlElement root ("root");
    root.setAttribute ("lastAction", step);

    if (! root.writeTo (getSettingsFolderFile (fileName)))
        writeToDebugLog ("ProjectLoad.xml could not be written");

    if (onStep != nullptr)
        onStep (step);
}

bool ProjectLoadLogger::shouldSkip (const juce::String& step)
{
    if (lastCrashedAction.isEmpty() || step != lastCrashedAction)
        return false;

    if (skipConfirmed || settings::getBool ("silentProjectLoad", false))
        return true;

    if (ProjectDialogs::askYesNo ("Potential problem?",
                                  "The system seems to have crashed last time it tried to load: " + step + ". Do you want to skip this?"))
    {
        skipConfirmed = true;
        return true;
    }

    return false;
}

void ProjectLoadLogger::finish()
{
    getSettingsFolderFile (fileName).deleteFile();
    recording = false;
}
