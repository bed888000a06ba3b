#pragma once

#include "support/MissingDependency.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

// The project's own VST3 test plug-ins (built from tests/plugins/) and the
// installed LV2 plug-ins, reached the way a user's plug-ins are: through the
// real plug-in formats.
namespace testplugins
{
enum class Kind
{
    gain,      // "Kestrum Test Gain": output = input × "Gain" (parameter 0)
    latency,   // "Kestrum Test Latency": delays and reports "Latency" samples
    midi,      // "Kestrum Test MIDI": adds CC 119 on channel 16 every block
    sidechain, // "Kestrum Test Sidechain": output = main + "Sidechain" input
    crasher,   // aborts when its processor is constructed: never load in-process
    hanger     // never returns from its processor's constructor: never load in-process
};

// The built .vst3 bundle folder.
juce::File getBundle (Kind);

// The description the VST3 format gives for the bundle, as a scan finds it.
// Fails the test and returns an empty description for the crasher and the
// hanger, which would take the test binary down with them.
juce::PluginDescription describe (Kind);

// The description a scan would give the crasher or the hanger, made from the
// gain plug-in's, as scanning them would take the test down.
juce::PluginDescription describeWithoutScanning (Kind);

// The plug-in loaded through juce::VST3PluginFormat with the given rate and
// block size, not yet prepared (its buses can still change). Fails the test
// and returns nullptr if it cannot. The instance hears of the plug-in's own
// changes (latency, parameters set by a program) on the message thread: run
// juce::MessageManager::getInstance()->runDispatchLoopUntil before reading them.
std::unique_ptr<juce::AudioPluginInstance> create (Kind, double sampleRate = 48000.0, int blockSize = 512);

// ~/.vst3, where a scan looks for a user's VST3 plug-ins (the test's own home).
juce::File userVst3Folder();

// Every test bundle, the crasher and the hanger too, linked into a fresh
// userVst3Folder(): kind to the path a scan sees. Missing kinds could not be
// linked. Delete the folder when done: later scans in the binary would see them.
std::map<Kind, juce::String> linkIntoUserVst3Folder();

// An installed LV2 plug-in (for example "http://gareus.org/oss/lv2/balance")
// loaded through juce::LV2PluginFormat, not yet prepared; nullptr when it is
// not installed or cannot be loaded (a test decides whether that fails or skips).
std::unique_ptr<juce::AudioPluginInstance> createLv2 (const juce::String& uri, double sampleRate = 48000.0,
                                                      int blockSize = 512);

// The project's own LV2 plug-in "Kestrum Test Refusing UI" (tests/plugins/lv2):
// a stereo pass-through whose UI refuses to start and ends the process if it
// is called all the same.
extern const char* const refusingUiUri;

// ~/.lv2, where the LV2 format looks for a user's plug-ins (the test's own home).
juce::File userLv2Folder();

// Links the refusing-UI bundle into userLv2Folder(); false (and a failure when
// it was not built) when it could not. Delete the folder when done.
bool linkRefusingUiIntoUserLv2Folder();
} // namespace testplugins
