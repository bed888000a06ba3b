#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

// Keeps a processor's processing step out while other threads change the
// processor, without a lock on the processing side.
//
// Threads. One processing step at a time (the audio thread or a graph worker)
// enters for a block and leaves after it; it never waits. Any number of
// closers (suspending, holding a GatedLock) may hold the gate closed at once,
// each with one `close` and one `open`: `close` stops new blocks and returns
// once the block in progress, if any, has left; blocks run again when the
// last closer has opened.
//
// Each side stores its own mark and then reads the other's, both sequentially
// consistent, so at least one of them sees the other: either the block finds
// the gate closed and does not run, or `close` finds the block and waits for
// it. On the processing side this costs one atomic exchange per block, where
// a try-lock and unlock of the framework's priority-inheriting mutex cost two
// compare-exchanges and two calls into the thread library.
class BlockGate
{
public:
    // Processing side: true if the block may run; it must then call leave().
    bool tryEnter() noexcept
    {
        inBlock.store (true, std::memory_order_seq_cst);

        if (closers.load (std::memory_order_seq_cst) == 0)
            return true;

        inBlock.store (false, std::memory_order_release);
        return false;
    }

    void leave() noexcept { inBlock.store (false, std::memory_order_release); }

    // Closing side.
    void close() noexcept
    {
        closers.fetch_add (1, std::memory_order_seq_cst);

        // A block lasts a few milliseconds at most; a closer is never the
        // audio thread, so it can afford to give its time slice away.
        while (inBlock.load (std::memory_order_seq_cst))
            std::this_thread::yield();
    }

    void open() noexcept { closers.fetch_sub (1, std::memory_order_release); }
    bool isClosed() const noexcept { return closers.load (std::memory_order_acquire) != 0; }

    // Holds the gate for one block if it is open.
    class BlockScope
    {
    public:
        explicit BlockScope (BlockGate& g) noexcept : gate (g), entered (g.tryEnter()) {}
        ~BlockScope() { if (entered) gate.leave(); }
        bool isEntered() const noexcept { return entered; }

    private:
        BlockGate& gate;
        const bool entered;
        JUCE_DECLARE_NON_COPYABLE (BlockScope)
    };

private:
    std::atomic<bool> inBlock { false }; // the processing step writes
    std::atomic<int> closers { 0 };      // closers write
};

// A lock for the threads that change a processor (message thread, device
// thread), which also holds the processor's BlockGate closed while any thread
// holds the lock: the processing step keeps out through the gate instead of
// try-locking the mutex. Several such locks and the processor's suspension
// can share one gate, so that a block enters once for all of them.
// Recursive, like the framework's lock, and usable with juce::ScopedLock.
class GatedLock
{
public:
    using ScopedLockType = juce::GenericScopedLock<GatedLock>;

    explicit GatedLock (BlockGate& gateToClose) noexcept : gate (gateToClose) {}

    void enter() const noexcept
    {
        lock.enter();

        if (depth++ == 0)
            gate.close();
    }

    void exit() const noexcept
    {
        if (--depth == 0)
            gate.open();

        lock.exit();
    }

private:
    juce::CriticalSection lock;
    BlockGate& gate;
    mutable int depth = 0; // guarded by lock
    JUCE_DECLARE_NON_COPYABLE (GatedLock)
};
