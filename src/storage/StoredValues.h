#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reading numbers and flags from stored trees that may be damaged or may come
// back from XML, where every property is a text. A value that is missing, is
// not a number, or is not finite leaves the caller's fallback in place, so a
// bad file never puts NaN or garbage into the model.
namespace storedValues
{
bool readNumber (const juce::var& stored, double& result);
bool readInteger (const juce::var& stored, juce::int64& result);

float readFloat (const juce::ValueTree& tree, const juce::Identifier& key, float fallback);
juce::int32 readInt (const juce::ValueTree& tree, const juce::Identifier& key, juce::int32 fallback);
bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback);

// A processor, owner or snapshot id: stored as an unsigned 32-bit number
// (often through a 64-bit property), used as a plain int; read as
// objectIds::fromStored reads an id.
int readId (const juce::var& stored, int fallback);
} // namespace storedValues
