#include "processors/plugins/HiddenPluginList.h"

#include "app/AppSettings.h"
#include "project/files/SafeXmlFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <sys/stat.h>

HiddenPluginList::HiddenPluginList (juce::File f) : file (std::move (f)) {}

bool HiddenPluginList::FileStamp::operator== (const FileStamp& o) const noexcept
{
    return exists == o.exists && size == o.size && inode == o.inode && device == o.device
           && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
}

HiddenPluginList::FileStamp HiddenPluginList::stampOf (const juce::File& f)
{
    // The framework's file times stop at whole seconds here; two saves within
    // one second would look alike to them.
    struct stat info;
    FileStamp stamp;

    if (stat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;

    stamp.exists = true;
    stamp.size = (juce::int64) info.st_size;
    stamp.inode = (juce::int64) info.st_ino;
    stamp.device = (juce::int64) info.st_dev;
    stamp.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = (juce::int64) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

bool HiddenPluginList::contains (const juce::String& fileOrIdentifier)
{
    const auto stamp = stampOf (file);

    if (! loaded || ! (stamp == loadedStamp))
    {
        loadedStamp = stamp;
        loaded = true;
        reload();
    }

    return plugIds.count (fileOrIdentifier) > 0;
}

void HiddenPluginList::reload()
{
    plugIds.clear();

    if (! loadedStamp.exists)
        return;

    juce::String error;
    auto xml = SafeXmlFile::read (file, error);

    if (xml == nullptr)
    {
        writeToDebugLog (file.getFileName() + " is not used, no plug-in is hidden: " + error);
        return;
    }

    const auto tree = juce::ValueTree::fromXml (*xml);

    for (const auto& child : tree)
        if (child.hasProperty ("plugid"))
            plugIds.insert (child["plugid"].toString());
}
