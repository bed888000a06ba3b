#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// XML files that come from outside the program (imported setups, label files,
// anything a user may have been sent) are read with these rules: a size cap,
// no document type declaration (the framework's parser would follow external
// entities from it), and all or nothing: a file that does not parse completely
// is refused with a message rather than half applied.
namespace SafeXmlFile
{
constexpr juce::int64 defaultMaxBytes = 4 * 1024 * 1024;

std::unique_ptr<juce::XmlElement> read (const juce::File&, juce::String& error, juce::int64 maxBytes = defaultMaxBytes);
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error);

// Writes beside the target first and replaces it only once the whole
// document is on disk.
bool write (const juce::XmlElement&, const juce::File&, juce::String& error);
} // namespace SafeXmlFile
