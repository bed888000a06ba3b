#pragma once

#include <atomic>
#include <cstdint>

// Tempo and time signature, read by the play head on real-time threads and
// written by the message thread and the MIDI clock (the caller serialises the
// writers).
//
// Two copies, each with its own sequence counter: a writer fills the copy
// that is not current and then makes it current, so the current copy is always
// complete. A reader that keeps meeting a copy being written (a writer
// preempted between its two sequence stores) gives up after a few tries and
// takes the current copy, instead of spinning for as long as the writer is
// held up.
class MetreState
{
public:
    struct Metre
    {
        double tempo;
        int numerator;
        int denominator;
    };

    explicit MetreState (Metre initial) noexcept;

    // Any thread; never waits.
    Metre read() const noexcept;

    // Writers only, one at a time.
    void write (const Metre& m) noexcept { endWrite (beginWrite (m)); }

protected:
    // A write in its two halves, between which the written copy's counter is
    // odd: the copy that is not current is filled, then marked complete and
    // made current.
    int beginWrite (const Metre&) noexcept;
    void endWrite (int copy) noexcept;

private:
    struct Copy
    {
        std::atomic<std::uint32_t> sequence { 0 };
        std::atomic<double> tempo { 0.0 };
        std::atomic<int> numerator { 0 };
        std::atomic<int> denominator { 0 };
    };

    static bool tryRead (const Copy&, Metre&) noexcept;
    static Metre readUnchecked (const Copy&) noexcept;

    Copy copies[2];
    std::atomic<int> current { 0 };
};
