#pragma once

namespace nodeplayer
{
// How many graph workers a process can afford. The workers run at the audio
// thread's real-time priority while a block is open, so beside the audio
// thread each needs a CPU of its own, and one more must stay free for
// everything else (the message thread, the kernel's work for the process,
// the other programs): with as many real-time threads as CPUs, a thread
// that waits for something they starve never runs again, and the program
// freezes. The count therefore comes from the CPUs this process may run on
// (its affinity, which `taskset` or a container narrows), not from the
// machine's.

// The workers wanted when the settings hold no count.
constexpr int maxDefaultWorkers = 5;

// The CPUs the calling process may run on; at least 1.
int getUsableCpuCount() noexcept;

// The workers to run on `usableCpus` CPUs when `wanted` are asked for: at
// most the usable CPUs less two (3 CPUs: 1 worker; 2 or fewer: none, and the
// audio thread runs the graph alone), never below 0.
int getWorkerCountFor (int usableCpus, int wanted = maxDefaultWorkers) noexcept;
} // namespace nodeplayer
