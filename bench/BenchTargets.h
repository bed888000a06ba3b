#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

// A benchmark's verdicts. Each target prints its figure beside its reference
// and its limit and says "met", "MISSED" or "NOT RUN": a target whose cases a
// filter left out, or whose cases failed, is not met either. A full run with
// any target missed or not run exits with 1. A quick run (CI, on a machine
// busy with other builds) prints the same verdicts but fails only on targets
// that did not run: its figures are only indicative, and a speed limit must
// not make a test fail.
class BenchTargets
{
public:
    explicit BenchTargets (bool quickRun) : quick (quickRun) {}

    // The figure must not exceed `limit`. `detail` names the figure and its
    // reference, as printf text.
    bool atMost (double figure, double limit, const char* detail, ...) __attribute__ ((format (printf, 4, 5)))
    {
        va_list args;
        va_start (args, detail);
        const auto met = judge (figure <= limit, figure, "<=", limit, detail, args);
        va_end (args);
        return met;
    }

    bool atLeast (double figure, double limit, const char* detail, ...) __attribute__ ((format (printf, 4, 5)))
    {
        va_list args;
        va_start (args, detail);
        const auto met = judge (figure >= limit, figure, ">=", limit, detail, args);
        va_end (args);
        return met;
    }

    // A target whose cases are missing: says so, and counts as failed.
    void notRun (const char* what, const char* why)
    {
        ++numNotRun;
        std::printf ("  NOT RUN  %s: %s\n", what, why);
    }

    // A check that is not a number against a limit (no heap traffic, the
    // workers really ran, ...).
    void check (bool met, const char* detail, ...) __attribute__ ((format (printf, 3, 4)))
    {
        va_list args;
        va_start (args, detail);
        tallyCheck (numMissed, "MISSED", met, detail, args);
        va_end (args);
    }

    // A check that holds on any machine, however busy: a miss fails any run.
    void require (bool met, const char* detail, ...) __attribute__ ((format (printf, 3, 4)))
    {
        va_list args;
        va_start (args, detail);
        tallyCheck (numFailed, "FAILED", met, detail, args);
        va_end (args);
    }

    int getNumMissed() const noexcept { return numMissed; }
    int getNumNotRun() const noexcept { return numNotRun; }

    // Prints the tally and returns the process's exit code.
    int finish() const
    {
        std::printf ("targets: %d missed, %d not run, %d requirements failed%s\n", numMissed, numNotRun, numFailed,
                     quick && numMissed > 0 ? " (a quick run: misses are only indicative and do not fail it)" : "");
        return numNotRun > 0 || numFailed > 0 || (! quick && numMissed > 0) ? 1 : 0;
    }

private:
    static void tallyCheck (int& failures, const char* failure, bool met, const char* detail, va_list args)
    {
        std::printf ("  %-7s  ", met ? "met" : failure);
        std::vprintf (detail, args);
        std::printf ("\n");
        failures += met ? 0 : 1;
    }

    bool judge (bool met, double figure, const char* relation, double limit, const char* detail, va_list args)
    {
        std::printf ("  %-7s  ", met ? "met" : "MISSED");
        std::vprintf (detail, args);
        std::printf (": %.3f (target %s %.3f)\n", figure, relation, limit);
        numMissed += met ? 0 : 1;
        return met;
    }

    const bool quick;
    int numMissed = 0, numNotRun = 0, numFailed = 0;
};
