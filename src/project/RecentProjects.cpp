#include "project/RecentProjects.h"
#include "storage/SafeXmlFile.h"
#include "storage/AppSettings.h"

namespace
{
    const juce::Identifier entryType ("ProjectFile");
    const juce::Identifier fileProperty ("file");
}

RecentProjects::RecentProjects()
{
    const auto file = getSettingsFolderFile (fileName);

    if (! file.existsAsFile())
        return;

    juce::String error;
    auto stored = SafeXmlFile::readValueTree (file, error);

    if (stored.isValid())
        tree = stored;
    else
        writeToDebugLog (juce::String (fileName) + " not read: " + error);
}

void RecentProjects::add (const juce::File& projectFile)
{
    const auto path = projectFile.getFullPathName();
    bool found = false;

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        if (tree.getChild (i)[fileProperty].toString() == path)
        {
            tree.moveChild (i, 0, nullptr);
            found = true;
        }
    }

    if (! found)
        tree.addChild (juce::ValueTree (entryType, { { fileProperty, path } }), 0, nullptr);

    while (tree.getNumChildren() > maxEntries)
        tree.removeChild (tree.getNumChildren() - 1, nullptr);

    juce::String error;

    if (! SafeXmlFile::writeValueTree (tree, getSettingsFolderFile (fileName), error))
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
