/*
 * Collects plug-in paths by a depth-first walk that ends even when links form a loop, because a
 * real path goes into its set only once. findPlugins runs search on each root; search asks enter
 * before it lists a folder and take before it records a match. Both sets last as long as the
 * object, so a second findPlugins on it passes over what the first one met.
 */
#include "scanner/FolderWalk.h"

#include <climits>
#include <cstdlib>

namespace
{
// The path with every link resolved; empty when it leads to nothing.
std::string realPathOf (const juce::File& file)
{
    char resolved[PATH_MAX];

    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    return resolved;
}

bool firstTime (std::set<std::string>& seen, const juce::File& file)
{
    const auto path = realPathOf (file);
    return ! path.empty() && seen.insert (path).second;
}
} // namespace

bool FolderWalk::enter (const juce::File& folder)
{
    return folder.isDirectory() && firstTime (foldersEntered, folder);
}

bool FolderWalk::take (const juce::File& plugin)
{
    return firstTime (pluginsTaken, plugin);
}

juce::StringArray FolderWalk::findPlugins (juce::AudioPluginFormat& format, const juce::FileSearchPath& folders)
{
    juce::StringArray found;

    for (int i = 0; i < folders.getNumPaths(); ++i)
        search (format, folders[i], found);

    return found;
}

void FolderWalk::search (juce::AudioPluginFormat& format, const juce::File& folder, juce::StringArray& found)
{
    if (! enter (folder))
        return;

    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    // When several links lead to one plug-in, the first path reached is kept; sorting makes that
    // choice repeatable.
    children.sort();

    for (const auto& child : children)
    {
        // Asked before isDirectory because a bundle is a folder too, and would otherwise be walked
        // into.
        if (format.fileMightContainThisPluginType (child.getFullPathName()))
        {
            if (take (child))
                found.add (child.getFullPathName());
        }
        else if (child.isDirectory())
        {
            search (format, child, found);
        }
    }
}
