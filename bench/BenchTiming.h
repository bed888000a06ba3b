#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// The median of `runs` timed calls of `step`, in milliseconds; `prepare` runs
// untimed before each. Both get the run's number.
template <typename Prepare, typename Step>
double medianMs (int runs, Prepare&& prepare, Step&& step)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;

    for (int i = 0; i < runs; ++i)
    {
        prepare (i);
        const auto start = Clock::now();
        step (i);
        ms.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
    }

    std::sort (ms.begin(), ms.end());
    return ms[ms.size() / 2];
}
