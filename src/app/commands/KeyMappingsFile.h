#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The user's keyboard shortcuts, "KeyCommands.xml" in the settings folder:
// the framework's key-mapping document holding only the differences from the
// default keys, so that a default changed by a later version still reaches
// every key the user left alone. Message thread.
namespace KeyMappingsFile
{
juce::File getFile();

// Applies the file over the default keys the commands were registered with.
// A missing file leaves the defaults; a damaged one too, kept aside and told
// of (RefusedFile). False when the file was not applied.
bool restore (juce::KeyPressMappingSet&);

// Writes beside the file first and replaces it only once the whole document
// is on disk; false (logged, and told as every settings file is, see
// SettingsWrites) when it could not be written.
bool save (const juce::KeyPressMappingSet&);
} // namespace KeyMappingsFile
