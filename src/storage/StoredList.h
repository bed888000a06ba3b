#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The stored form of a list of objects: a tree of listType holding one child
// of itemType per object, in order, each filled by save (object, child).
template <typename Objects, typename Save>
juce::ValueTree makeStoredList (const juce::Identifier& listType, const juce::Identifier& itemType,
                                const Objects& objects, Save&& save)
{
    juce::ValueTree list (listType);

    for (auto* object : objects)
    {
        juce::ValueTree item (itemType);
        save (*object, item);
        list.appendChild (item, nullptr);
    }

    return list;
}
