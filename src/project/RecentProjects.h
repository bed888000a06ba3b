#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The projects opened or saved last, most recent first, kept in
// "RecentProjects.xml" of the settings folder as a tree "RecentProjectsTree"
// with one child "ProjectFile" (attribute "file": the full path) per entry.
// Message thread only.
class RecentProjects
{
public:
    static constexpr int maxEntries = 10;
    static constexpr const char* fileName = "RecentProjects.xml";

    // Reads the list from the settings folder; a missing file gives an empty
    // list. One that cannot be read is set aside and told of (RefusedFile),
    // naming the project it kept first when "OpenProjectOnStartup" would
    // have reopened it and its text still says which it was; the list
    // starts empty.
    RecentProjects();

    // Moves the file to the top (adding it when it is new), drops the oldest
    // entry beyond maxEntries and writes the list.
    void add (const juce::File& projectFile);

    // The entry's file; none outside the list.
    juce::File getFile (int index) const;
    int size() const { return tree.getNumChildren(); }

    // Drops the entries whose file is gone (the list on disk stays as it is
    // until the next add), then answers the remaining names without folder
    // and extension, in list order.
    juce::StringArray getNames();

private:
    // The first entry's file in the text of a file that did not read as a
    // whole; none when no entry is complete.
    static juce::File findFirstEntry (const juce::File& damaged);

    juce::ValueTree tree { "RecentProjectsTree" };

    JUCE_DECLARE_NON_COPYABLE (RecentProjects)
};
