#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "storage/SafeValueTreeFile.h"

class DataModule;
class LeftOutParts;

// The project stream: one binary value tree "KestrumProjectFile" holding the
// whole rig. Each section is written by the part of the model that owns it;
// this only puts the root together, in the order stored files rely on (see
// docs/project-file.md). Message thread only.
namespace ProjectStream
{
constexpr const char* rootType = "KestrumProjectFile";
constexpr int fileVersion = 1;
constexpr const char* appVersion = "2022.2.2";

// The children of the root in the order they are written. A section whose
// owner is not there (no user interface, say) stays an empty child.
extern const char* const sectionTypes[13];

struct Header
{
    juce::String description;
    bool isTemplate = false;
    bool fixGainBug = false;

    // Sections that no part of the running program owns yet, as the loaded
    // file held them: they are written back as they were, so a save does
    // not drop what another version stored there.
    juce::ValueTree carriedSections;

    // What the load of the project could not apply: written back as stored.
    const LeftOutParts* leftOut = nullptr;
};

// Those sections of a loaded root, moved out of it into one tree for
// Header: the root no longer holds them. Moved rather than copied, since a
// section may hold a large value.
juce::ValueTree takeCarriedSections (juce::ValueTree root);

juce::ValueTree create (DataModule&, const Header&);

// Whether two streams hold the same show: what differs each time an
// unchanged show is written (the number of the next backup, the ids and
// times its current state and its plug-ins' states are captured with) is
// left out of the comparison.
bool holdSameShow (const juce::ValueTree& a, const juce::ValueTree& b);

// A copy of the stream without those stamps: what holdSameShow compares.
juce::ValueTree showOf (const juce::ValueTree& stream);

// What the reader accepts of a project file, and so what a save may write.
SafeValueTreeFile::Limits limits();

// A project file is outside input: read through the bounded reader. An
// invalid tree and a message when the file is damaged or of another kind.
// A file larger than the limits' size is refused unread, and one of another
// kind once its first bytes are read. onProgress is told how far the
// reading is (0 to 1).
constexpr juce::int64 maxFileBytes = (juce::int64) 1024 * 1024 * 1024;
juce::ValueTree read (const juce::File&, juce::String& error, const SafeValueTreeFile::Limits& = limits(),
                      const std::function<void (double done)>& onProgress = {});
} // namespace ProjectStream
