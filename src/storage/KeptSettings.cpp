#include "storage/KeptSettings.h"
#include "storage/AppSettings.h"
#include "storage/RegularFile.h"
#include "storage/SafeXmlFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace KeptSettings
{
namespace
{
    const juce::String listName ("quits.xml");

    // The plug-in list is the largest settings file.
    constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    // The runs whose quits the list names: a run that could not clear its
    // clean-run marker is known by it as long as its file stays unwritten.
    constexpr int maxQuits = 16;

    juce::File getSettingsFolder() { return getSettingsFolderFile ("settings.xml").getParentDirectory(); }

    // Only a folder (or file) of this user's: the temporary folder is
    // everyone's, and a link someone left under the name is never followed.
    bool isOurs (const juce::File& path, bool folder)
    {
        struct stat info;
        return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0 && info.st_uid == ::getuid()
               && (folder ? S_ISDIR (info.st_mode) : S_ISREG (info.st_mode));
    }

    bool makeFolder (const juce::File& folder, juce::String& error)
    {
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        {
            error = folder.getFullPathName() + " could not be made: " + juce::String (std::strerror (errno));
            return false;
        }

        if (! isOurs (folder, true))
        {
            error = folder.getFullPathName() + " is not a folder of this user's";
            return false;
        }

        return true;
    }

    // The list, or an empty one when there is none of this user's.
    juce::XmlElement readList()
    {
        const auto file = getFolder().getChildFile (listName);
        juce::String error;

        if (isOurs (getFolder(), true) && isOurs (file, false))
            if (auto list = SafeXmlFile::read (file, error); list != nullptr && list->hasTagName ("KEPTSETTINGS"))
                return *list;

        return juce::XmlElement ("KEPTSETTINGS");
    }

    // A file name of the settings folder, nothing that leads out of it.
    bool isPlainName (const juce::String& name)
    {
        return name.isNotEmpty() && ! name.containsChar ('/') && name != "." && name != ".." && name != listName;
    }
} // namespace

juce::File getFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("Kestrum-unsaved-settings-" + juce::String::toHexString (getSettingsFolder().getFullPathName().hashCode64()));
}

bool keep (const std::vector<SettingsWrites::Unwritten>& files, const juce::String& quitOf, juce::String& error)
{
    const auto folder = getFolder();

    if (! makeFolder (folder, error))
        return false;

    auto list = readList();
    juce::String firstFailure;

    for (const auto& unwritten : files)
    {
        const auto name = unwritten.file.getFileName();

        if (unwritten.file.getParentDirectory() != getSettingsFolder() || ! isPlainName (name))
            continue;

        // Written beside and then renamed into place: a link someone left
        // under the name is replaced, never followed.
        if (! SettingsWrites::writeWhole (folder.getChildFile (name), unwritten.text, error))
            return false;

        auto* entry = list.getChildByAttribute ("name", name);

        if (entry == nullptr)
            entry = list.createNewChildElement ("FILE");

        entry->setAttribute ("name", name);
        entry->setAttribute ("failure", unwritten.failure);

        if (firstFailure.isEmpty())
            firstFailure = unwritten.failure;
    }

    if (auto* earlier = list.getChildByAttribute ("run", quitOf))
        list.removeChildElement (earlier, true);

    auto* quit = new juce::XmlElement ("QUIT");
    quit->setAttribute ("run", quitOf);
    quit->setAttribute ("failure", firstFailure);
    list.insertChildElement (quit, 0);

    for (int count = 0, i = 0; i < list.getNumChildElements();)
    {
        if (list.getChildElement (i)->hasTagName ("QUIT") && ++count > maxQuits)
            list.removeChildElement (list.getChildElement (i), true);
        else
            ++i;
    }

    return SettingsWrites::writeWhole (folder.getChildFile (listName), list.toString(), error);
}

juce::String findQuit (const juce::String& run)
{
    if (run.isEmpty())
        return {};

    const auto list = readList();

    if (auto* quit = list.getChildByAttribute ("run", run); quit != nullptr && quit->hasTagName ("QUIT"))
        return quit->getStringAttribute ("failure", "the reason is not known");

    return {};
}

TakenBack takeBack()
{
    TakenBack result;
    auto list = readList();
    const auto folder = getFolder();

    for (auto* entry = list.getChildByName ("FILE"); entry != nullptr;)
    {
        auto* next = entry->getNextElementWithTagName ("FILE");
        const auto name = entry->getStringAttribute ("name");
        const auto kept = folder.getChildFile (name);
        juce::MemoryBlock content;
        juce::String error;

        if (isPlainName (name) && isOurs (kept, false) && RegularFile::read (kept, maxFileBytes, content, error)
            && SettingsWrites::writeWhole (getSettingsFolder().getChildFile (name), content.toString(), error))
        {
            if (result.failure.isEmpty())
                result.failure = entry->getStringAttribute ("failure");

            result.files.add (name);
            kept.deleteFile();
            list.removeChildElement (entry, true);
        }
        else if (isPlainName (name) && kept.exists())
        {
            result.left.add (name);

            if (result.error.isEmpty())
                result.error = error;
        }
        else
        {
            // Gone from the folder (removed by hand): nothing to take back.
            list.removeChildElement (entry, true);
        }

        entry = next;
    }

    if (result.files.isEmpty() && result.left.isEmpty())
        return result;

    juce::String error;

    if (result.left.isEmpty())
        folder.deleteRecursively();
    else
        SettingsWrites::writeWhole (folder.getChildFile (listName), list.toString(), error);

    return result;
}
} // namespace KeptSettings
