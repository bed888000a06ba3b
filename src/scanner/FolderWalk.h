#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>
#include <string>

// One walk through plug-in folders. Links may lead anywhere, back up the tree
// included: a folder is entered once, by its real path, and a plug-in file or
// bundle is taken once, under the first path that reached it. A link that
// leads to nothing is passed over.
class FolderWalk
{
public:
    // True the first time this folder (by its real path) is met.
    bool enter (const juce::File& folder);

    // True the first time this plug-in file or bundle (by its real path) is met.
    bool take (const juce::File& plugin);

    // Every file or bundle below the folders that the format might take as a
    // plug-in, each once, folders in name order; a plug-in bundle is not
    // searched further.
    juce::StringArray findPlugins (juce::AudioPluginFormat&, const juce::FileSearchPath& folders);

private:
    void search (juce::AudioPluginFormat&, const juce::File& folder, juce::StringArray& found);

    std::set<std::string> foldersEntered, pluginsTaken;
};
