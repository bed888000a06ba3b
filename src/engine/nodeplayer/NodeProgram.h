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
//
// A node with many inputs (the output that sums every chain of a rig) gets
// its inputs added by the threads that made them, right after each input
// node ran, while its output is still in that thread's cache: each thread
// sums into a buffer of its own (the audio thread straight into the node's
// buffer), and the node adds those few sums when it runs. Reading every
// input's buffer when the node runs made one thread fetch what the others had
// written in their caches: a block of 32 chains spread over 5 threads took a
// tenth longer that way. A serial block costs the same either way.
class NodeProgram
{
public:
    // `numThreads`: the threads that may run the program's nodes (the audio
    // thread and the workers); more may run it, without early summing.
    NodeProgram (std::shared_ptr<Node> root, double sampleRate, int blockSize, int numThreads = 1);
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

        // Early summing: the node this one's output is added into right after
        // it runs (its only reader), and the input plan that says how; the
        // summing node's index among the nodes that sum early.
        int feedsSlot = -1;
        int feedsInput = -1;
        int earlySumIndex = -1;
    };

    // One slot's part of a block: sums its inputs and runs its node. Safe on
    // any thread that owns the slot for this block; `scratchMidi` belongs to
    // that thread and holds at least getMidiReserveBytes().
    // `thread` is the running thread's number in the block (the audio thread
    // 0, worker i i + 1).
    void runSlot (int slotIndex, juce::Range<std::int64_t> referenceRange, int numSamples,
                  juce::MidiBuffer& scratchMidi, int thread = 0) noexcept;

    // Audio thread, before a block's first node: a new block number for the
    // early sums.
    void beginBlock() noexcept;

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

        // The block in which this slot's output was summed early; written by
        // the thread that ran the slot, read by the summing node's thread
        // after the dependency count has passed between them.
        std::uint32_t summedEarlyInBlock = 0;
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
    void planEarlySums();
    void allocateBuffers();
    void sumInputs (Slot& slot, int numSamples) noexcept;
    void gatherMidiInputs (const Slot& slot, juce::MidiBuffer& midi) noexcept;
    void sumEarly (int slotIndex, int thread, int numSamples) noexcept; // slots that feed an early sum only
    void addEarlySums (Slot& slot, std::uint64_t& written, int numSamples) noexcept;

    // One thread's early sum into one node: the channels written this block.
    struct alignas (64) EarlySum
    {
        juce::AudioBuffer<float>* audio = nullptr;
        std::uint64_t written = 0;
        std::uint32_t block = 0;
    };

    static constexpr size_t earlySumMinInputs = 4;

    std::shared_ptr<Node> root;
    double sampleRate;
    int blockSize;
    int currentBlockLength;
    int maxParallelism = 1;
    int numThreads = 1;
    std::uint32_t blockNumber = 1; // audio thread writes before the block's nodes run
    std::vector<EarlySum> earlySums; // [summing node][thread]; each entry its thread's own

    std::vector<Slot> slots;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> audioStorage;
    std::vector<std::unique_ptr<juce::MidiBuffer>> midiStorage;
    std::vector<int> readers;     // while building only: the input plans that read each slot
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
