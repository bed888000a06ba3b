#pragma once

#include <juce_core/juce_core.h>

// A plug-in's stored state comes from a file, and the plug-in formats trust
// it: the framework's VST3 host reads the declared length of its XML wrapper
// without looking at the bytes really there, and its text reader runs past a
// multi-byte character cut off at the end. So a stored state is checked
// against the form the host writes before it is handed to a plug-in.
namespace PluginStateCheck
{
// Empty when the state may go to a plug-in of the format ("VST3", "LV2", ...),
// else what is wrong with it. An empty state is always fine: it restores
// nothing. Message thread (it parses the wrapper's XML).
juce::String check (const juce::MemoryBlock& state, const juce::String& formatName);

// The format part of a stored plug-in type id ("VST3-Gain-1a2b-3c4d" gives "VST3").
juce::String formatOfTypeId (const juce::String& typeId);
} // namespace PluginStateCheck
