#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Reads a chain's bus layout from the properties of its stored settings
// ("ChainIOcount", "ChainInputCount", "ChainOutputCount", "SideChainCount",
// "AuxCount", "ChainMainInputBusConfig", "ChainMainOutputBusConfig"), and
// refuses any layout the chain could not run: a main bus without channels on
// one side only (the chain would be silent; a chain never given buses is
// stored with none on either side), more channels on a bus than the engine routes,
// or a configuration naming channels the framework does not know. The
// framework's own parser takes any number as a discrete channel and builds a
// bit set that large, so the text is checked before it sees it.
namespace ChainBusLayoutReader
{
// Channels one bus of a chain may have.
constexpr int maxChannelsPerBus = 64;

// Fills the layout and returns an empty string, or returns why the stored
// layout is refused (the layout is then left as it was).
juce::String read (const juce::ValueTree& settingsTree, juce::AudioProcessor::BusesLayout&);
} // namespace ChainBusLayoutReader
