#include "ProjectLoadLogger.h"

#include "../app/AppSettings.h"

#include "ProjectDialogs.h"

ProjectLoadLogger::ProjectLoadLogger() = default;
ProjectLoadLogger::~ProjectLoadLogger() = default;

juce::String ProjectLoadLogger::begin()
{
    skipConfirmed = false;
    const auto file = getSettingsFolderFile (fileName);
    document = std::make_unique<juce::XmlDocument> (file);
    lastCrashedAction = {};

    if (auto element = document->getDocumentElement())
        lastCrashedAction = element->getStringAttribute ("lastAction");

    return lastCrashedAction;
}

void ProjectLoadLogger::setLastAction (const juce::String& step)
{
    if (document == nullptr)
        return;

    juce::XmlElement root ("root");
    root.setAttribute ("lastAction", step);

    if (! root.writeTo (getSettingsFolderFile (fileName)))
        writeToDebugLog ("ProjectLoad.xml could not be written");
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
    document.reset();
}
