#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The controller file (".ctrl2"): one "KSController" tree in the binary
// value-tree form. Such files are passed between users and machines, so they
// are read with the bounded reader of every file from outside, and the ids
// and ports in them are checked before a controller is built from them.
namespace ControllerFile
{
// The file's tree, or an invalid tree with error saying what is wrong.
juce::ValueTree read (const juce::File& file, juce::String& error);

// Empty when every id in the tree fits a 32-bit id and every port is a UDP
// port (0-65535); otherwise what is out of range.
juce::String checkRanges (const juce::ValueTree& tree);
} // namespace ControllerFile
