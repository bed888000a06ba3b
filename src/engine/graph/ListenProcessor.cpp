/*
 * Mixes a block that a processor hands over for listening into the routed signal. Three buffers
 * change hands by index: the writer fills one, the reader holds one and the third waits in
 * `handOver`, with a flag while it is unread. Neither side waits for the other.
 */
#include "engine/graph/ListenProcessor.h"

ListenProcessor::ListenProcessor (DataModule& data)
    : KsProcessorBase (data)
{
    setPlayConfigDetails (2, 2, getSampleRate() > 0 ? getSampleRate() : 48000.0, juce::jmax (1, getBlockSize()));
    setProcessorId (processorIdValue);
    setName ("Listen Bus", false);
    sizeBuffers (juce::jmax (512, getBlockSize()));
}

ListenProcessor::~ListenProcessor() = default;

void ListenProcessor::sizeBuffers (int blockSize)
{
    for (auto& block : listenBuffers)
    {
        block.audio.setSize (2, juce::jmax (1, blockSize));
        block.audio.clear();
        block.numChannels = 0;
        block.numSamples = 0;
        block.listenChannels = 0;
    }

    // Writer, reader and hand-over must hold three different indices; each exchange keeps it so.
    // Resetting them is only possible while no block is being processed.
    handOver.store (2);
    writeIndex = 0;
    readIndex = 1;
}

void ListenProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    // Nothing processes while the graph prepares its nodes, so the buffers
    // may be replaced here.
    setRateAndBufferSizeDetails (sampleRate, blockSize);
    setNumChannels (2, 2);

    // Buffers only grow; a smaller block fits the present ones.
    if (blockSize > listenBuffers[0].audio.getNumSamples())
        sizeBuffers (blockSize);
}

void ListenProcessor::writeListenBuffer (const juce::AudioBuffer<float>& source, int channelCount) noexcept
{
    // If another writer is busy, this block is dropped instead of waiting for it.
    if (writing.exchange (true, std::memory_order_acquire))
        return;

    auto& block = listenBuffers[(size_t) writeIndex];
    const auto numChannels = juce::jmin (source.getNumChannels(), block.audio.getNumChannels());
    const auto numSamples = juce::jmin (source.getNumSamples(), block.audio.getNumSamples());

    for (int ch = 0; ch < numChannels; ++ch)
        block.audio.copyFrom (ch, 0, source, ch, 0, numSamples);

    block.numChannels = numChannels;
    block.numSamples = numSamples;
    block.listenChannels = channelCount;

    // Publishes the filled buffer and takes back the waiting one: from write index 0 and hand-over
    // 2, the next write goes to 2. The mask strips the flag.
    writeIndex = handOver.exchange (writeIndex | freshBlock, std::memory_order_acq_rel) & 3;
    writing.store (false, std::memory_order_release);
}

void ListenProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if ((handOver.load (std::memory_order_acquire) & freshBlock) == 0)
        return; // no processor listened: the routed input is the output

    // Hands back the old buffer without the flag, so a block is added only once.
    readIndex = handOver.exchange (readIndex, std::memory_order_acq_rel) & 3;
    const auto& block = listenBuffers[(size_t) readIndex];
    const auto numSamples = juce::jmin (block.numSamples, buffer.getNumSamples());

    if (block.numChannels == 0 || numSamples == 0 || buffer.getNumChannels() == 0)
        return;

    buffer.addFrom (0, 0, block.audio, 0, 0, numSamples);

    if (buffer.getNumChannels() > 1)
    {
        // A mono block is heard on both sides.
        const auto source = block.listenChannels >= 2 && block.numChannels >= 2 ? 1 : 0;
        buffer.addFrom (1, 0, block.audio, source, 0, numSamples);
    }
}
