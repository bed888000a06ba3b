#pragma once

#include <juce_core/juce_core.h>

// Settings that cannot be written (the settings folder remounted read-only,
// its disk full) are never lost in silence: a write that fails is told in the
// notice window and on the terminal, naming the file and why, and taken back
// once a write works again; the quit tells it once more, on the terminal too
// since its windows are closing, and keeps the settings in the temporary
// folder (RunMarker), so that the next start does not take the quit, whose
// clean-run marker could not be cleared, for a crash. Message thread.
namespace UnsavedSettings
{
// From now on, once the notice window exists. What failed before (the
// clean-run marker's write at start) is told now, and so is the quit of the
// run before that could not write its settings (its reason, or empty).
void startTelling (const juce::String& unsavedQuitOfRunBefore);

// At the quit, after its last write of the settings: when that failed, keeps
// them elsewhere and tells where.
void tellAtQuit();
} // namespace UnsavedSettings
