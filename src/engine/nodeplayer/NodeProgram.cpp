#include "engine/nodeplayer/NodeProgram.h"
#include "engine/nodeplayer/SpinPause.h"

#include <algorithm>
#include <unordered_map>

namespace nodeplayer
{
namespace
{
    // Into channel `destChannel` of `dest`: a copy for the first source this
    // block (its bit not yet in `written`), a sum for every later one, so that
    // a channel is never cleared only to be added to.
    void copyOrAdd (juce::AudioBuffer<float>& dest, int destChannel, const juce::AudioBuffer<float>& source,
                    int sourceChannel, int numSamples, std::uint64_t& written) noexcept
    {
        const auto bit = std::uint64_t { 1 } << destChannel;

        if ((written & bit) != 0)
            dest.addFrom (destChannel, 0, source, sourceChannel, 0, numSamples);
        else
            dest.copyFrom (destChannel, 0, source, sourceChannel, 0, numSamples);

        written |= bit;
    }

    // A node's buffer with every channel starting on a 16-byte boundary.
    // JUCE's vector operations (the gains and sums nearly every node runs)
    // take their aligned path only then; the sized constructor puts the
    // channels behind a list of pointers that leaves them 8 bytes off for an
    // even channel count, so a quarter of the unaligned loads and stores
    // straddled two cache lines. setSize pads the list and every channel.
    std::unique_ptr<juce::AudioBuffer<float>> makeNodeBuffer (int numChannels, int numSamples)
    {
        auto buffer = std::make_unique<juce::AudioBuffer<float>>();
        buffer->setSize (numChannels, numSamples);
        return buffer;
    }
}

NodeProgram::NodeProgram (std::shared_ptr<Node> rootToUse, double rate, int size, int threads)
    : root (std::move (rootToUse)), sampleRate (rate), blockSize (std::max (1, size)), currentBlockLength (blockSize),
      numThreads (std::max (1, threads))
{
    if (root == nullptr)
        return;

    collectNodes();
    planInputs();
    planEarlySums();
    allocateBuffers();
}

NodeProgram::~NodeProgram() = default;

void NodeProgram::collectNodes()
{
    // Post-order walk: a node is placed after all of its inputs, so the root,
    // which every other node leads to, comes last.
    std::unordered_map<Node*, int> state; // 1 = on the stack, 2 = placed
    struct Frame { Node* node; std::vector<Node*> inputs; size_t next; };
    std::vector<Frame> stack;
    stack.push_back ({ root.get(), root->getDirectInputNodes(), 0 });
    state[root.get()] = 1;

    while (! stack.empty())
    {
        auto& top = stack.back();

        if (top.next < top.inputs.size())
        {
            auto* input = top.inputs[top.next++];

            if (input != nullptr && state.find (input) == state.end())
            {
                state[input] = 1;
                stack.push_back ({ input, input->getDirectInputNodes(), 0 });
            }

            continue;
        }

        Slot slot;
        slot.node = top.node;
        slot.numChannels = std::max (0, top.node->getNodeProperties().numberOfChannels);
        state[top.node] = 2;
        slots.push_back (std::move (slot));
        stack.pop_back();
    }
}

void NodeProgram::planInputs()
{
    std::unordered_map<Node*, int> slotOf;

    for (size_t i = 0; i < slots.size(); ++i)
        slotOf[slots[i].node] = (int) i;

    readers.assign (slots.size(), 0);
    midiReaders.assign (slots.size(), 0);
    std::vector<int> level (slots.size(), 0);

    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = slots[i];

        std::vector<int> dependencies;

        for (auto* input : slot.node->getDirectInputNodes())
        {
            auto found = slotOf.find (input);

            if (found != slotOf.end() && std::find (dependencies.begin(), dependencies.end(), found->second) == dependencies.end())
                dependencies.push_back (found->second);
        }

        slot.numDependencies = (int) dependencies.size();

        for (auto d : dependencies)
        {
            slots[(size_t) d].dependents.push_back ((int) i);
            level[i] = std::max (level[i], level[(size_t) d] + 1);
        }

        if (auto* connected = dynamic_cast<ConnectedNode*> (slot.node))
        {
            for (auto& input : connected->getConnectedInputs())
            {
                auto found = slotOf.find (input.node.get());

                if (found == slotOf.end())
                    continue;

                InputPlan plan;
                plan.sourceSlot = found->second;
                plan.midi = input.midi;
                const auto sourceChannels = slots[(size_t) plan.sourceSlot].numChannels;

                // Channels outside either node are dropped here, once, rather
                // than checked in every block.
                for (auto& c : input.channels)
                    if (c.sourceChannel >= 0 && c.sourceChannel < sourceChannels
                        && c.destChannel >= 0 && c.destChannel < slot.numChannels)
                        plan.channels.push_back (c);

                if (plan.channels.empty() && ! plan.midi)
                    continue;

                ++readers[(size_t) plan.sourceSlot];

                if (plan.midi)
                {
                    ++midiReaders[(size_t) plan.sourceSlot];
                    slot.hasMidiInputs = true;
                }

                slot.inputs.push_back (std::move (plan));
            }
        }
    }

    for (auto& slot : slots)
    {
        if (slot.inputs.size() != 1)
            continue;

        auto& plan = slot.inputs.front();
        auto& source = slots[(size_t) plan.sourceSlot];

        if (readers[(size_t) plan.sourceSlot] != 1)
            continue;

        if (source.numChannels == slot.numChannels && (int) plan.channels.size() == slot.numChannels)
        {
            bool oneToOne = true;
            std::vector<bool> covered ((size_t) slot.numChannels, false);

            for (auto& c : plan.channels)
            {
                if (c.sourceChannel != c.destChannel || covered[(size_t) c.destChannel])
                    oneToOne = false;
                else
                    covered[(size_t) c.destChannel] = true;
            }

            slot.takesOverInputAudio = oneToOne;
        }

        slot.takesOverInputMidi = plan.midi;
    }

    std::vector<int> perLevel (slots.size() + 1, 0);

    for (size_t i = 0; i < slots.size(); ++i)
    {
        maxParallelism = std::max (maxParallelism, ++perLevel[(size_t) level[i]]);

        if (slots[i].numDependencies == 0)
            initiallyReady.push_back ((int) i);
    }

    counters.reset (new Counter[std::max<size_t> (1, slots.size())]);
    readyQueue.reset (new std::atomic<int>[std::max<size_t> (1, slots.size())]);

    parked.reset (new std::atomic<bool>[std::max<size_t> (1, slots.size())]);

    for (size_t i = 0; i < std::max<size_t> (1, slots.size()); ++i)
    {
        readyQueue[i].store (0, std::memory_order_relaxed);
        parked[i].store (false, std::memory_order_relaxed);
    }
}

void NodeProgram::planEarlySums()
{
    int numSumming = 0;

    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = slots[i];

        if (slot.takesOverInputAudio || slot.numChannels > 64 || slot.inputs.size() < earlySumMinInputs)
            continue;

        bool anyFeeds = false;

        for (size_t k = 0; k < slot.inputs.size(); ++k)
        {
            const auto source = slot.inputs[k].sourceSlot;

            // A buffer that some other node reads, or that this node reads
            // twice, stays where it is and is read when the node runs.
            if (readers[(size_t) source] != 1 || slot.inputs[k].channels.empty())
                continue;

            slots[(size_t) source].feedsSlot = (int) i;
            slots[(size_t) source].feedsInput = (int) k;
            anyFeeds = true;
        }

        if (anyFeeds)
            slot.earlySumIndex = numSumming++;
    }

    earlySums.resize ((size_t) (numSumming * numThreads));
}

void NodeProgram::allocateBuffers()
{
    const auto rootSlot = getRootSlot();

    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = slots[i];

        if (slot.takesOverInputAudio)
        {
            slot.audio = slots[(size_t) slot.inputs.front().sourceSlot].audio;
        }
        else
        {
            audioStorage.push_back (makeNodeBuffer (slot.numChannels, blockSize));
            slot.audio = audioStorage.back().get();
            slot.audio->clear();
        }

        if (slot.takesOverInputMidi)
        {
            slot.midi = slots[(size_t) slot.inputs.front().sourceSlot].midi;
        }
        else if (midiReaders[i] > 0 || (int) i == rootSlot)
        {
            midiStorage.push_back (std::make_unique<juce::MidiBuffer>());
            slot.midi = midiStorage.back().get();
            slot.midi->ensureSize ((size_t) getMidiReserveBytes());
        }
    }

    readers.clear();
    readers.shrink_to_fit();
    midiReaders.clear();
    midiReaders.shrink_to_fit();

    // The audio thread sums straight into the node's own buffer; every other
    // thread into one of its own, cleared as it starts a block's sum.
    for (auto& slot : slots)
    {
        if (slot.earlySumIndex < 0)
            continue;

        for (int t = 0; t < numThreads; ++t)
        {
            auto& sum = earlySums[(size_t) (slot.earlySumIndex * numThreads + t)];

            if (t == 0)
            {
                sum.audio = slot.audio;
            }
            else
            {
                audioStorage.push_back (makeNodeBuffer (slot.numChannels, blockSize));
                sum.audio = audioStorage.back().get();
            }
        }
    }
}

void NodeProgram::setBlockLength (int numSamples) noexcept
{
    numSamples = juce::jlimit (1, blockSize, numSamples);

    if (numSamples == currentBlockLength)
        return;

    for (auto& buffer : audioStorage)
        buffer->setSize (buffer->getNumChannels(), numSamples, false, true, true);

    currentBlockLength = numSamples;
}

void NodeProgram::beginBlock() noexcept
{
    // 0 stands for "never": a counter's first value.
    if (++blockNumber == 0)
        blockNumber = 1;
}

void NodeProgram::sumEarly (int slotIndex, int thread, int numSamples) noexcept
{
    const auto& slot = slots[(size_t) slotIndex];

    if (thread >= numThreads)
        return;

    const auto& target = slots[(size_t) slot.feedsSlot];
    const auto& plan = target.inputs[(size_t) slot.feedsInput];
    auto& sum = earlySums[(size_t) (target.earlySumIndex * numThreads + thread)];

    if (sum.block != blockNumber)
    {
        sum.block = blockNumber;
        sum.written = 0;
    }

    const auto& source = *slot.audio;

    if (! source.hasBeenCleared())
    {
        for (auto& c : plan.channels)
            copyOrAdd (*sum.audio, c.destChannel, source, c.sourceChannel, numSamples, sum.written);
    }

    counters[(size_t) slotIndex].summedEarlyInBlock = blockNumber;
}

void NodeProgram::addEarlySums (Slot& slot, std::uint64_t& written, int numSamples) noexcept
{
    auto& audio = *slot.audio;

    // The audio thread's sum is already in place; the others are added.
    for (int t = 0; t < numThreads; ++t)
    {
        const auto& sum = earlySums[(size_t) (slot.earlySumIndex * numThreads + t)];

        if (sum.block != blockNumber || sum.written == 0)
            continue;

        if (t == 0)
        {
            written |= sum.written;
            continue;
        }

        for (int ch = 0; ch < slot.numChannels; ++ch)
            if ((sum.written & (std::uint64_t { 1 } << ch)) != 0)
                copyOrAdd (audio, ch, *sum.audio, ch, numSamples, written);
    }
}

// Out of line on purpose: inlined, its registers and stack frame would be set
// up for every node, the ones that sum nothing too.
[[gnu::noinline]] void NodeProgram::sumInputs (Slot& slot, int numSamples) noexcept
{
    auto& audio = *slot.audio;

    if (slot.numChannels <= 64)
    {
        // The first input of a channel is copied and later ones added, so
        // that only channels no input reaches are written twice (cleared).
        std::uint64_t written = 0;

        if (slot.earlySumIndex >= 0)
            addEarlySums (slot, written, numSamples);

        for (auto& input : slot.inputs)
        {
            if (slot.earlySumIndex >= 0
                && counters[(size_t) input.sourceSlot].summedEarlyInBlock == blockNumber)
                continue;

            auto& source = *slots[(size_t) input.sourceSlot].audio;

            if (source.hasBeenCleared())
                continue;

            for (auto& c : input.channels)
                copyOrAdd (audio, c.destChannel, source, c.sourceChannel, numSamples, written);
        }

        if (written == 0)
            audio.clear();
        else
            for (int ch = 0; ch < slot.numChannels; ++ch)
                if ((written & (std::uint64_t { 1 } << ch)) == 0)
                    audio.clear (ch, 0, numSamples);
    }
    else
    {
        audio.clear();

        for (auto& input : slot.inputs)
        {
            auto& source = *slots[(size_t) input.sourceSlot].audio;

            if (source.hasBeenCleared())
                continue;

            for (auto& c : input.channels)
                audio.addFrom (c.destChannel, 0, source, c.sourceChannel, 0, numSamples);
        }
    }
}

[[gnu::noinline]] void NodeProgram::gatherMidiInputs (const Slot& slot, juce::MidiBuffer& midi) noexcept
{
    for (auto& input : slot.inputs)
        if (input.midi)
            for (const auto metadata : *slots[(size_t) input.sourceSlot].midi)
                addEventWithoutAllocating (midi, metadata.data, metadata.numBytes, metadata.samplePosition);
}

void NodeProgram::runSlot (int slotIndex, juce::Range<std::int64_t> referenceRange, int numSamples,
                           juce::MidiBuffer& scratchMidi, int thread) noexcept
{
    // The common node of a chain works in its input's buffer and sums
    // nothing: what it costs beside its processor is this function, so the
    // summing and the early sums stay out of line and out of its way.
    auto& slot = slots[(size_t) slotIndex];
    auto& midi = slot.midi != nullptr ? *slot.midi : scratchMidi;

    if (! slot.takesOverInputAudio)
        sumInputs (slot, numSamples);

    if (! slot.takesOverInputMidi)
    {
        // The inline form of MidiBuffer::clear(): this runs for every node of
        // every block.
        midi.data.clearQuick();

        if (slot.hasMidiInputs)
            gatherMidiInputs (slot, midi);
    }

    ProcessContext context { referenceRange, *slot.audio, midi };
    slot.node->process (context);

    if (slot.feedsSlot >= 0)
        sumEarly (slotIndex, thread, numSamples);
}

void NodeProgram::resetReadyQueue() noexcept
{
    pushPosition.store (0, std::memory_order_relaxed);
    popPosition.store (0, std::memory_order_relaxed);

    // Every slot feeds the root, so a finished block took every parked slot.
    numParked.store (0, std::memory_order_relaxed);
}

void NodeProgram::park (int slotIndex) noexcept
{
    parked[(size_t) slotIndex].store (true, std::memory_order_release);
    numParked.fetch_add (1, std::memory_order_acq_rel);
}

int NodeProgram::takeParked (int thread, bool anyHome) noexcept
{
    if (numParked.load (std::memory_order_acquire) <= 0)
        return -1;

    const auto numSlots = slots.size();

    for (size_t i = 0; i < numSlots; ++i)
    {
        if (! parked[i].load (std::memory_order_relaxed))
            continue;

        if (! anyHome && counters[i].home.load (std::memory_order_relaxed) != thread)
            continue;

        // The exchange decides between threads that found the same slot.
        if (parked[i].exchange (false, std::memory_order_acq_rel))
        {
            numParked.fetch_sub (1, std::memory_order_acq_rel);
            return (int) i;
        }
    }

    return -1;
}

void NodeProgram::pushReady (int slotIndex) noexcept
{
    const auto position = pushPosition.fetch_add (1, std::memory_order_acq_rel);
    readyQueue[(size_t) position].store (slotIndex + 1, std::memory_order_release);
}

int NodeProgram::popReady() noexcept
{
    auto position = popPosition.load (std::memory_order_acquire);

    for (;;)
    {
        if (position >= pushPosition.load (std::memory_order_acquire))
            return -1;

        if (popPosition.compare_exchange_weak (position, position + 1, std::memory_order_acq_rel))
            break;
    }

    // The pusher has claimed the place but may not have written it yet; that
    // is a few instructions away, so waiting here is bounded.
    int value;

    while ((value = readyQueue[(size_t) position].load (std::memory_order_acquire)) == 0)
        spinPause();

    readyQueue[(size_t) position].store (0, std::memory_order_relaxed);
    return value - 1;
}
} // namespace nodeplayer
