/*
 * Runs the listen bus as a stereo node that measures its output levels and leaves the audio
 * untouched.
 */
#include "ListenProcessor.h"

ListenProcessor::ListenProcessor (DataModule& data)
    : KsProcessorBase (data)
{
    // A rate or block size not yet known is replaced by 48000 Hz and one sample.
    setPlayConfigDetails (2, 2, getSampleRate() > 0 ? getSampleRate() : 48000.0, juce::jmax (1, getBlockSize()));
    setName ("Listen Bus", false);
    setProcessorId (processorIdValue);
}

void ListenProcessor::prepareToPlay (double, int)
{
    setNumChannels (2, 2);
}

void ListenProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // What is routed into the bus passes straight through.
    updateOutputLevels (buffer);
}
