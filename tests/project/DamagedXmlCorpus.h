#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Damaged forms of an XML file, made on the fly from a good one that the
// program wrote itself: crafted nesting that hides from a naive scan, cuts,
// extra input, a file far too large, document types with entities, bad
// encodings. A reader must refuse every one of them with a message.
namespace DamagedXmlCorpus
{
struct Case
{
    juce::String what;
    juce::MemoryBlock content;
};

std::vector<Case> makeCases (const juce::MemoryBlock& good);
} // namespace DamagedXmlCorpus
