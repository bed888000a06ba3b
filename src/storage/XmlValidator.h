#pragma once

#include <juce_core/juce_core.h>

// Checks a whole XML document with a streaming parser that keeps its own
// stack (expat), before the framework's recursive reader is allowed to see it.
// The document must be well-formed UTF-8 (or UTF-16 with a byte order mark,
// which the framework's reader decodes the same way) with exactly one root
// element and nothing but comments, processing instructions and white space
// after it, must not declare a document type (so no entities either), must
// hold no processing instruction inside an element, and must not nest
// elements deeper than maxDepth levels.
//
// The framework's writer stores control characters as numeric references
// ("&#1;") that XML does not allow; such references count as valid here, so
// that every file the program writes reads back.
namespace XmlValidator
{
// Answers an empty string when the document passes, otherwise why it does not
// (with the line where the fault was found). Any thread; allocates.
juce::String check (const void* data, size_t numBytes, int maxDepth);
} // namespace XmlValidator
