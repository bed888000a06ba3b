#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <set>
#include <utility>
#include <vector>

// What a project load could not apply: free plug-ins that are not installed,
// whose stored entry is damaged, or that crashed the last load, and the
// problems found in other parts (chain settings out of range). Nothing of it
// is lost: the stored entries, and the routing and last-state entries of
// those plug-ins, are written back as they were at the next save, so that
// the project is whole again once the plug-in is installed or the damage is
// mended. The user hears of all of it in one message at the end of the
// load. (Plug-ins inside chains are kept by their chain.) Message thread.
class LeftOutParts
{
public:
    // A load starts: whatever the project held before is forgotten.
    void begin();

    // Ends the load: keeps what the stored last state holds of the plug-ins
    // left out, and tells the user in one message what was left out and why
    // (only in the debug log when silent).
    void finish (const juce::ValueTree& storedLastState, bool silent);

    // A close forgets it all.
    void clear();

    bool isLoading() const noexcept { return loading; }

    // A plug-in of the project (free or in a chain) under its stored id
    // could not be made.
    void notePlugin (int storedId) { pluginIds.insert (storedId); }
    bool isLeftOutId (int id) const { return pluginIds.count (id) > 0; }

    // A free plug-in's stored entry and its place among the free plug-ins.
    void keepFreePlugin (int index, const juce::ValueTree& entry);

    // Why something was left out, for the message at the end of the load.
    // Outside a load (a chain file, say) it is shown at once, under the title.
    void report (const juce::String& title, const juce::String& problem);

    // Puts what was kept back into the sections being saved.
    void writeFreePlugins (juce::ValueTree& pluginsSection) const;
    void writeLastState (juce::ValueTree& lastStateSection) const;

private:
    bool loading = false;
    std::set<int> pluginIds;
    std::vector<std::pair<int, juce::ValueTree>> freePlugins;
    juce::ValueTree lastStateParts;
    juce::StringArray problems;
};
