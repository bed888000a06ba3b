#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <thread>

namespace copyonwrite
{
// How many read scopes the current thread is inside; a writer inside one must
// not wait for readers to leave, since it is one of them.
inline thread_local int readDepth = 0;
} // namespace copyonwrite

// A small state (a listener list, a thru device) that the message thread
// replaces while the MIDI input threads and the audio thread read it.
//
// Readers never lock or wait: they count themselves in, read the current copy
// and count themselves out. A writer builds a changed copy, publishes it with
// one atomic exchange and retires the old copy; retired copies are deleted
// only once no reader is inside, so a reader's copy stays valid for its whole
// scope. When modify returns on a thread that is not itself reading, no reader
// still looks at an older copy: whatever the old copy pointed to (a listener
// that just removed itself) is no longer in use.
//
// Writers may run on any thread, a reading one included (a listener removing
// itself from inside its call); there, old copies are kept until the next
// writer outside a read scope, or the destructor, deletes them.
template <typename State>
class CopyOnWriteState
{
public:
    CopyOnWriteState() : current (new State()) {}

    ~CopyOnWriteState()
    {
        waitForReaders();
        deleteRetired (retired.exchange (nullptr));
        delete current.load();
    }

    class ReadScope
    {
    public:
        explicit ReadScope (const CopyOnWriteState& s) noexcept : owner (s)
        {
            owner.readers.fetch_add (1);
            ++copyonwrite::readDepth;
        }

        ~ReadScope()
        {
            --copyonwrite::readDepth;
            owner.readers.fetch_sub (1);
        }

        // The copy published at the moment of the call; every copy obtained
        // within the scope stays valid until the scope ends.
        const State& get() const noexcept { return *owner.current.load(); }

    private:
        const CopyOnWriteState& owner;
        JUCE_DECLARE_NON_COPYABLE (ReadScope)
    };

    // Any thread. `change` edits a copy of the current state and answers
    // whether it changed anything; an unchanged copy is not published.
    template <typename Change>
    void modify (Change&& change)
    {
        {
            // Counted as a reader, so the copy being copied cannot be deleted
            // by another writer meanwhile.
            ReadScope guard (*this);
            auto* old = current.load();

            for (;;)
            {
                auto next = std::make_unique<State> (*old);

                if (! change (*next))
                    return;

                if (current.compare_exchange_strong (old, next.get()))
                {
                    next.release();
                    break;
                }
            }

            auto* node = new Retired { old, retired.load() };

            while (! retired.compare_exchange_weak (node->next, node)) {}
        }

        if (copyonwrite::readDepth == 0)
            reclaim();
    }

    // Returns at a moment when no reader is inside, so none still uses what
    // the state pointed to before the call (at once when called from inside a
    // read scope, which cannot wait for itself).
    void waitForReadersToLeave() const noexcept
    {
        if (copyonwrite::readDepth == 0)
            waitForReaders();
    }

private:
    struct Retired
    {
        State* state;
        Retired* next;
    };

    void waitForReaders() const noexcept
    {
        while (readers.load() != 0)
            std::this_thread::yield();
    }

    // Takes the retired copies first, then waits: a reader that could still
    // hold one of them entered before it was retired and is counted.
    void reclaim()
    {
        if (auto* taken = retired.exchange (nullptr))
        {
            waitForReaders();
            deleteRetired (taken);
        }
    }

    static void deleteRetired (Retired* node)
    {
        while (node != nullptr)
        {
            auto* next = node->next;
            delete node->state;
            delete node;
            node = next;
        }
    }

    std::atomic<State*> current;
    mutable std::atomic<int> readers { 0 };
    std::atomic<Retired*> retired { nullptr };

    JUCE_DECLARE_NON_COPYABLE (CopyOnWriteState)
};
