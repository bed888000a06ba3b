#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// XML files that come from outside the program (imported setups, label files,
// ".chain" files, anything a user may have been sent) are read with these
// rules: a size cap, no document type declaration (the framework's parser
// would follow external entities from it), elements nested at most maxDepth
// levels (the parser recurses once per level, so a file of nothing but
// opening tags would otherwise run the stack out), and all or nothing: a file
// that does not parse completely is refused with a message rather than half
// applied.
namespace SafeXmlFile
{
constexpr juce::int64 defaultMaxBytes = 4 * 1024 * 1024;
constexpr int maxDepth = 64;

std::unique_ptr<juce::XmlElement> read (const juce::File&, juce::String& error, juce::int64 maxBytes = defaultMaxBytes);
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error);

// Writes beside the target first and replaces it only once the whole
// document is on disk.
bool write (const juce::XmlElement&, const juce::File&, juce::String& error);

// A value tree kept as an XML document (`juce::ValueTree::createXml` and
// `fromXml`), such as a chain file, whatever the root element's name.
juce::ValueTree readValueTree (const juce::File&, juce::String& error, juce::int64 maxBytes = defaultMaxBytes);
bool writeValueTree (const juce::ValueTree&, const juce::File&, juce::String& error);
} // namespace SafeXmlFile
