/*
 * Publishes a metre through two copies and an index that names the current one. A write is
 * beginWrite, which fills the other copy while its counter is odd, then endWrite, which makes the
 * counter even and switches the index. A reader follows the index and accepts a copy whose counter
 * was even and unchanged across the read.
 */
#include "engine/tempo/MetreState.h"

namespace
{
    // Enough to ride out a writer that is merely running on another core; a
    // preempted one would otherwise stall the block for a whole time slice.
    constexpr int maxReadAttempts = 4;
}

MetreState::MetreState (Metre initial) noexcept
{
    for (auto& copy : copies)
    {
        copy.tempo.store (initial.tempo, std::memory_order_relaxed);
        copy.numerator.store (initial.numerator, std::memory_order_relaxed);
        copy.denominator.store (initial.denominator, std::memory_order_relaxed);
    }
}

bool MetreState::tryRead (const Copy& copy, Metre& m) noexcept
{
    const auto before = copy.sequence.load (std::memory_order_acquire);

    // An odd counter means the copy is being filled: it goes from 4 to 5 in beginWrite and from 5
    // to 6 in endWrite.
    if ((before & 1u) != 0)
        return false;

    m = readUnchecked (copy);
    // Keeps the relaxed field loads ahead of the second counter load; otherwise a mixed metre
    // could pass the check.
    std::atomic_thread_fence (std::memory_order_acquire);
    return copy.sequence.load (std::memory_order_relaxed) == before;
}

MetreState::Metre MetreState::readUnchecked (const Copy& copy) noexcept
{
    return { copy.tempo.load (std::memory_order_relaxed),
             copy.numerator.load (std::memory_order_relaxed),
             copy.denominator.load (std::memory_order_relaxed) };
}

MetreState::Metre MetreState::read() const noexcept
{
    Metre m {};

    for (int attempt = 0; attempt < maxReadAttempts; ++attempt)
        if (tryRead (copies[current.load (std::memory_order_acquire)], m))
            return m;

    // Writers only ever write the copy that is not current.
    return readUnchecked (copies[current.load (std::memory_order_acquire)]);
}

int MetreState::beginWrite (const Metre& m) noexcept
{
    const auto next = 1 - current.load (std::memory_order_relaxed);
    auto& copy = copies[next];
    const auto sequence = copy.sequence.load (std::memory_order_relaxed);

    copy.sequence.store (sequence + 1, std::memory_order_relaxed);
    // Keeps the new fields from being seen before the odd counter.
    std::atomic_thread_fence (std::memory_order_release);
    copy.tempo.store (m.tempo, std::memory_order_relaxed);
    copy.numerator.store (m.numerator, std::memory_order_relaxed);
    copy.denominator.store (m.denominator, std::memory_order_relaxed);
    return next;
}

void MetreState::endWrite (int written) noexcept
{
    auto& copy = copies[written];
    copy.sequence.store (copy.sequence.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    current.store (written, std::memory_order_release);
}
