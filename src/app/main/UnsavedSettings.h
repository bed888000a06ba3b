#pragma once

#include <juce_core/juce_core.h>

// Settings files that cannot be written (the settings folder remounted
// read-only, its disk full) are never lost in silence: each write that fails
// (SettingsWrites) is told in the notice window and on the terminal, naming
// the file and why, and taken back once a write of that file works again; the
// quit tries them again, keeps what still fails in the temporary folder
// (KeptSettings), and tells it once more, on the terminal too since its
// windows are closing, so that the next start does not take the quit, whose
// clean-run marker could not be cleared, for a crash. The next start that can
// write the folder puts the kept files back and says so. Message thread.
namespace UnsavedSettings
{
// At the start, before any settings file is read: puts back what the quit of
// an earlier run kept, to be told once the notice window exists.
void takeBack();

// From now on, once the notice window exists. What failed before (the
// clean-run marker's write at start) is told now, and so is what takeBack
// did, and the quit of the run before that could not write its settings (its
// reason, or empty).
void startTelling (const juce::String& unsavedQuitOfRunBefore);

// At the quit, after its writes of the settings: when any still fails,
// keeps them elsewhere and tells where; so is each that fails after it, as
// the program ends.
void tellAtQuit();
} // namespace UnsavedSettings
