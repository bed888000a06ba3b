#include "project/RecentProjects.h"
#include "storage/SafeXmlFile.h"
#include "storage/AppSettings.h"
#include "storage/RefusedFile.h"
#include "storage/RegularFile.h"
#include "storage/SettingsWrites.h"

#include <limits>

namespace
{
    const juce::Identifier treeType ("RecentProjectsTree");
    const juce::Identifier entryType ("ProjectFile");
    const juce::Identifier fileProperty ("file");
}

RecentProjects::RecentProjects()
{
    const auto file = getSettingsFolderFile (fileName);

    if (! file.exists())
        return;

    juce::String error = "it is not a file";
    auto stored = file.existsAsFile() ? SafeXmlFile::readValueTree (file, error) : juce::ValueTree();

    if (stored.hasType (treeType))
    {
        tree = stored;
        return;
    }

    if (stored.isValid())
        error = "it holds no list of recent projects";

    // Set aside before anything is written in its place, and told: a show
    // that was to open at start and did not must not go unexplained.
    juce::String why = "not read (" + error + ")";

    if (! settings::getBool ("OpenProjectOnStartup", false))
        why << ", the list of recent projects starts empty";
    else if (const auto last = findFirstEntry (file); last != juce::File())
        why << ", so the last project, " << last.getFullPathName() << ", was not reopened";
    else
        why << ", so the last project is not known and was not reopened";

    RefusedFile::setAside (file, why);
}

juce::File RecentProjects::findFirstEntry (const juce::File& damaged)
{
    // The first entry is the most recent one; a file cut short mostly keeps
    // it whole. Only an entry whose path is complete counts. Read with the
    // checks of every other read of a settings file: a pipe in its place
    // would otherwise hold the start for good.
    juce::MemoryBlock head;
    juce::String error;

    if (! RegularFile::readStart (damaged, 64 * 1024, std::numeric_limits<juce::int64>::max(), head, error) || head.isEmpty())
        return {};

    const auto text = head.toString();
    const auto start = text.indexOf ("<" + entryType.toString() + " ");

    if (start < 0)
        return {};

    const auto end = text.indexOf (start, "/>");

    if (end < 0)
        return {};

    const auto entry = SafeXmlFile::parse (text.substring (start, end + 2), error);

    if (entry == nullptr)
        return {};

    const auto path = entry->getStringAttribute (fileProperty);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void RecentProjects::add (const juce::File& projectFile)
{
    // One entry for one file: an entry that reaches it through a link, as
    // an earlier version kept it, goes as well.
    const auto real = RegularFile::realPath (projectFile);

    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i)[fileProperty].toString() == projectFile.getFullPathName() || RegularFile::realPath (getFile (i)) == real)
            tree.removeChild (i, nullptr);

    tree.addChild (juce::ValueTree (entryType, { { fileProperty, real.getFullPathName() } }), 0, nullptr);

    while (tree.getNumChildren() > maxEntries)
        tree.removeChild (tree.getNumChildren() - 1, nullptr);

    juce::String error;

    if (const auto xml = tree.createXml(); ! SettingsWrites::write (*xml, getSettingsFolderFile (fileName), error))
        writeToDebugLog (juce::String (fileName) + " not written: " + error);
}

juce::File RecentProjects::getFile (int index) const
{
    const auto path = tree.getChild (index)[fileProperty].toString();

    // A relative or empty path would name a file below the working folder.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::StringArray RecentProjects::getNames()
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (! getFile (i).existsAsFile())
            tree.removeChild (i, nullptr);

    juce::StringArray names;

    for (int i = 0; i < tree.getNumChildren(); ++i)
        names.add (getFile (i).getFileNameWithoutExtension());

    return names;
}
