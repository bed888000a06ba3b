#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Every file the program keeps in its settings folder (settings.xml, the keys,
// the audio device, the recent projects, the plug-in lists, the default MIDI
// setup, labels and filter presets) is written through here, so that a write
// that fails (the folder remounted read-only, its disk full) is never lost in
// silence: the text the file was to hold stays, with the reason, until a
// later write of the same file works; each change of that is told
// (onOutcome); and the quit tries again and keeps elsewhere what still fails
// (KeptSettings). Any thread; onOutcome is called on the message thread.
namespace SettingsWrites
{
struct Unwritten
{
    juce::File file;
    juce::String text, failure;
};

// Writes the text beside the file and puts it in place only once all of it is
// on disk; false with the reason, naming the file, when anything of that
// failed (the file is then as it was, and the text waits among the unwritten).
bool write (const juce::File&, const juce::String& text, juce::String& failure);
bool write (const juce::XmlElement&, const juce::File&, juce::String& failure);

// The same write, of a file that is no setting (nothing is remembered).
bool writeWhole (const juce::File&, const juce::String& text, juce::String& failure);

// Every file whose last write failed, in the order they first failed.
std::vector<Unwritten> getUnwritten();

// Writes each unwritten file again; what fails again stays unwritten.
void retry();

// Told when a file's write fails while the one before worked (or failed for
// another reason), and with an empty failure when a write works again after
// failing. Null when nobody listens.
extern std::function<void (const juce::File&, const juce::String& failure)> onOutcome;
} // namespace SettingsWrites
