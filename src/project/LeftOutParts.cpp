/*
 * Gathers what a project load could not apply and puts it back at the next save. Between begin()
 * and finish(), report() collects problems for one closing message, and the plug-in ids noted
 * meanwhile decide which last-state entries finish() keeps. The two write methods leave the kept
 * data in place, so a repeated save writes it again.
 */
#include "project/LeftOutParts.h"
#include "project/files/FileFailure.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "storage/AppSettings.h"

namespace
{
constexpr const char* leftOutTitle = "Parts of the project not loaded";
}

void LeftOutParts::begin()
{
    clear();
    loading = true;
}

void LeftOutParts::clear()
{
    loading = false;
    pluginIds.clear();
    freePlugins.clear();
    lastStateParts = {};
    problems.clear();
}

void LeftOutParts::keepFreePlugin (int index, const juce::ValueTree& entry)
{
    freePlugins.emplace_back (index, entry.createCopy());
}

void LeftOutParts::report (const juce::String& title, const juce::String& problem)
{
    if (! loading)
    {
        FileFailure::report (title, problem);
        return;
    }

    writeToDebugLog ("Left out of the load: " + problem);
    problems.add (problem);
}

void LeftOutParts::finish (const juce::ValueTree& storedLastState, bool silent)
{
    loading = false;
    // Done before the early return below, so that a silent load keeps these parts too.
    lastStateParts = GlobalSnapshot::storedPartsOf (storedLastState, pluginIds);

    if (problems.isEmpty() || silent || FileFailure::showAlert == nullptr)
        return;

    FileFailure::showAlert (leftOutTitle, "These parts of the project were not loaded:\n- " + problems.joinIntoString ("\n- ")
                                              + "\nThe plug-ins and chain settings among them are kept as stored and saved with the project.");
}

// With entries kept at 1 and 4 and two plug-ins in the section, the first goes in at 1 and the
// second at min (4, 3) = 3, the end.
void LeftOutParts::writeFreePlugins (juce::ValueTree& pluginsSection) const
{
    // In their stored order: each goes back to its place or, when fewer
    // plug-ins are left, after the last.
    for (const auto& [index, entry] : freePlugins)
        pluginsSection.addChild (entry.createCopy(), juce::jmin (index, pluginsSection.getNumChildren()), nullptr);
}

void LeftOutParts::writeLastState (juce::ValueTree& lastStateSection) const
{
    if (lastStateParts.isValid())
        GlobalSnapshot::addStoredParts (lastStateSection, lastStateParts);
}
