#include "engine/mididevices/MidiDeviceProcessor.h"

// The framework's default bus layout: stereo buses that start inactive, so the
// node has no audio channels.
MidiDeviceProcessor::MidiDeviceProcessor() = default;
