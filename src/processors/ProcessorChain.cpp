#include "ProcessorChain.h"

ProcessorChain::ProcessorChain (DataModule& data) : KsProcessorBase (data)
{
    setPlayConfigDetails (2, 2, 48000.0, 512);
}

void ProcessorChain::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const ProcessingScope scope (*this);

    // While suspended, or while another chain is soloed in place, the chain
    // is silent.
    if (! scope.canProcess() || isMutedBySolo())
    {
        buffer.clear();
        midi.clear();
        return;
    }

    updateOutputLevels (buffer);
}
