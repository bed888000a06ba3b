/*
 * Answers lookups from a set of plug-in ids, which contains() first has reload() rebuild from the
 * XML file if its stamp differs.
 */
#include "processors/plugins/HiddenPluginList.h"

#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"

#include <juce_data_structures/juce_data_structures.h>

HiddenPluginList::HiddenPluginList (juce::File f) : file (std::move (f)) {}

bool HiddenPluginList::contains (const juce::String& fileOrIdentifier)
{
    const auto stamp = FileStamp::of (file);

    if (! loaded || stamp != loadedStamp)
    {
        // Stored before reload(), which reads its exists flag; taken before parsing, so a later
        // write still shows as a difference.
        loadedStamp = stamp;
        loaded = true;
        reload();
    }

    return plugIds.count (fileOrIdentifier) > 0;
}

void HiddenPluginList::reload()
{
    // Emptied first, so both early returns below leave nothing hidden.
    plugIds.clear();

    if (! loadedStamp.exists)
        return;

    juce::String error;
    auto xml = SafeXmlFile::read (file, error);

    if (xml == nullptr)
    {
        // Kept aside before the plug-in manager window writes the list anew.
        RefusedFile::setAside (file, "not used, no plug-in is hidden: " + error);
        return;
    }

    const auto tree = juce::ValueTree::fromXml (*xml);

    for (const auto& child : tree)
        if (child.hasProperty ("plugid"))
            plugIds.insert (child["plugid"].toString());
}
