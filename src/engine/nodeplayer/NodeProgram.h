#pragma once

#include "engine/nodeplayer/Node.h"

#include <atomic>
#include <memory>
#include <vector>

namespace nodeplayer
{
// A tree compiled for running: its nodes in an order where every node comes
// after all of its inputs, each with its own (or an inherited) output buffer
// and the plan for summing its inputs. Built and destroyed on the message
// thread; while the player runs it, only the per-block counters change.
class NodeProgram
{
public:
    NodeProgram (std::shared_ptr<Node> root, double sampleRate, int blockSize);
    ~NodeProgram();

    struct InputPlan
    {
        int sourceSlot = 0;
        std::vector<ChannelConnection> channels;
        bool midi = false;
    };

    struct Slot
    {
        Node* node = nullptr;
        int numChannels = 0;
        std::vector<InputPlan> inputs;

        // A node whose only input feeds nobody else and covers all its channels
        // one to one takes that input's buffer over instead of copying it.
        bool takesOverInputAudio = false;
        bool takesOverInputMidi = false;
        bool hasMidiInputs = false;

        juce::AudioBuffer<float>* audio = nullptr;

        // Null when no other node reads this node's MIDI: the node then gets
        // the running thread's scratch buffer, so that a large tree of audio
        // processors does not reserve MIDI room per node.
        juce::MidiBuffer* midi = nullptr;

        int numDependencies = 0;
        std::vector<int> dependents;
    };

    // One slot's part of a block: sums its inputs and runs its node. Safe on
    // any thread that owns the slot for this block; `scratchMidi` belongs to
    // that thread and holds at least getMidiReserveBytes().
    void runSlot (int slotIndex, juce::Range<std::int64_t> referenceRange, int numSamples,
                  juce::MidiBuffer& scratchMidi) noexcept;

    // Audio thread, when no other thread touches the program: re-lays every
    // buffer for a block of a different length inside its reserved storage.
    void setBlockLength (int numSamples) noexcept;

    int getNumSlots() const noexcept { return (int) slots.size(); }
    const Slot& getSlot (int i) const noexcept { return slots[(size_t) i]; }
    int getRootSlot() const noexcept { return (int) slots.size() - 1; }

    // The most nodes that could run at the same time, judged by depth levels.
    int getMaxParallelism() const noexcept { return maxParallelism; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getCurrentBlockLength() const noexcept { return currentBlockLength; }
    const std::shared_ptr<Node>& getRoot() const noexcept { return root; }

    // Per-block dependency counters for parallel runs (one cache line each),
    // and the thread that last ran the slot: its home, kept from block to
    // block (-1 until a parallel block ran it).
    struct alignas (64) Counter
    {
        std::atomic<int> remaining { 0 };
        std::atomic<int> home { -1 };
    };

    Counter* getCounters() noexcept { return counters.get(); }
    const std::vector<int>& getInitiallyReady() const noexcept { return initiallyReady; }

    // The ready queue of a parallel run: every slot enters it at most once a
    // block, so it never needs more room than there are slots.
    void resetReadyQueue() noexcept;
    void pushReady (int slotIndex) noexcept;
    int popReady() noexcept; // -1 when nothing is waiting

    bool hasReady() const noexcept
    {
        return popPosition.load (std::memory_order_relaxed) < pushPosition.load (std::memory_order_relaxed);
    }

    // A ready slot whose home is another thread waits parked for that thread
    // instead of in the queue: a node that runs on changing threads finds its
    // data (a plug-in's state, its buffers) in another core's cache and
    // measured several times slower than on the thread that ran it before.
    // A thread takes its own parked slots first; one with nothing else to
    // do takes any, so a parked slot never waits for a thread that is late.
    void park (int slotIndex) noexcept;
    int takeParked (int thread, bool anyHome) noexcept; // -1 when none fits

private:
    void collectNodes();
    void planInputs();
    void allocateBuffers();

    std::shared_ptr<Node> root;
    double sampleRate;
    int blockSize;
    int currentBlockLength;
    int maxParallelism = 1;

    std::vector<Slot> slots;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> audioStorage;
    std::vector<std::unique_ptr<juce::MidiBuffer>> midiStorage;
    std::vector<int> midiReaders; // while building only
    std::unique_ptr<Counter[]> counters;
    std::vector<int> initiallyReady;

    std::unique_ptr<std::atomic<int>[]> readyQueue; // slot + 1; 0 = not written yet
    std::unique_ptr<std::atomic<bool>[]> parked;    // packed, so that a look over them reads few lines
    alignas (64) std::atomic<int> numParked { 0 };
    alignas (64) std::atomic<int> pushPosition { 0 };
    alignas (64) std::atomic<int> popPosition { 0 };
};
} // namespace nodeplayer
