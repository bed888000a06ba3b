#pragma once

#include "storage/SettingsStore.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// XML files that come from outside the program (imported setups, label files,
// ".chain" files, settings files, anything a user may have been sent) are read
// with these rules: a size cap, and a check by a non-recursive parser before
// the framework's recursive one sees the text (see XmlValidator): well-formed
// UTF-8, no document type declaration (the framework's parser would follow
// external entities from it), elements nested at most maxDepth levels (the
// framework's parser recurses once per level, so a file of nothing but opening
// tags would otherwise run the stack out), nothing after the root element. All
// or nothing: a file that does not pass is refused with a message rather than
// half applied.
namespace SafeXmlFile
{
constexpr juce::int64 defaultMaxBytes = 4 * 1024 * 1024;
constexpr int maxDepth = 64;

std::unique_ptr<juce::XmlElement> read (const juce::File&, juce::String& error, juce::int64 maxBytes = defaultMaxBytes);
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error);

// Opens a settings file that the framework reads with its own parser, once the
// file passed the checks of `read` and holds nothing the framework's settings
// reader trips over (an element right after text). One that does not pass,
// or anything but a plain file under its name, is moved aside (keepAside), so that the next save cannot overwrite what the user
// may still want back, and the settings start empty. `refusal` says why the
// file was not read, and is empty when it was. The store writes the file
// through SettingsWrites.
std::unique_ptr<SettingsStore> openPropertiesFile (const juce::File&, const juce::PropertiesFile::Options&,
                                                   const juce::String& asideName, juce::String& refusal,
                                                   juce::int64 maxBytes = defaultMaxBytes);

// The checks and the moving aside of openPropertiesFile alone: the file a
// store of these settings opens (another one, in the temporary folder, when
// the refused file could not be moved aside).
juce::File choosePropertiesFile (const juce::File&, const juce::String& asideName, juce::String& refusal,
                                 juce::int64 maxBytes = defaultMaxBytes);

// Moves whatever stands under the file's name to asideName in the same folder
// ("<name>.refused<extension>" when none is given) or, when a file refused
// earlier is kept there, to the first free "<name>.refused(2)<extension>" and
// so on: no kept file is ever lost. The file it went to, or juce::File() when
// it could not be moved.
juce::File keepAside (const juce::File&, const juce::String& asideName = {});

// Writes beside the target first and replaces it only once the whole
// document is on disk.
bool write (const juce::XmlElement&, const juce::File&, juce::String& error);

// A value tree kept as an XML document (`juce::ValueTree::createXml` and
// `fromXml`), such as a chain file, whatever the root element's name.
juce::ValueTree readValueTree (const juce::File&, juce::String& error, juce::int64 maxBytes = defaultMaxBytes);
bool writeValueTree (const juce::ValueTree&, const juce::File&, juce::String& error);
} // namespace SafeXmlFile
