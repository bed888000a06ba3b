#include "project/ProjectLoadLogger.h"

#include "storage/SafeXmlFile.h"
#include "storage/AppSettings.h"

#include "project/ProjectDialogs.h"

#include <cstdio>

namespace
{
    // The file is rewritten before every plug-in of a load. It only has to
    // outlive a crash of this program, which leaves the system's file cache
    // intact: the framework's writers flush each file to the disk, which
    // cost about a millisecond per step, more than making the plug-in.
    // Written beside its target and renamed, so a crash mid-write leaves the
    // previous step named, never a cut file.
    bool writeWithoutSync (const juce::File& target, const juce::String& text)
    {
        const auto temporary = target.getSiblingFile (target.getFileName() + ".tmp");
        const auto bytes = text.toUTF8();
        const auto size = bytes.sizeInBytes() - 1;
        auto* stream = std::fopen (temporary.getFullPathName().toRawUTF8(), "wb");

        if (stream == nullptr)
            return false;

        const bool written = std::fwrite (bytes.getAddress(), 1, size, stream) == size;

        if (std::fclose (stream) != 0 || ! written)
        {
            temporary.deleteFile();
            return false;
        }

        // Replaced in one rename: moving it would delete the old file first.
        if (temporary.replaceFileIn (target))
            return true;

        temporary.deleteFile();
        return false;
    }
} // namespace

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

    if (! writeWithoutSync (getSettingsFolderFile (fileName), root.toString()))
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
