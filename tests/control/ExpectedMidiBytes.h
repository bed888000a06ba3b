#pragma once

#include "support/BuildPaths.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The MIDI bytes the controller tests expect, built by
// control/fixtures/midi_bytes.py with Debian's python3-mido rather than by the
// program's own code. The script runs once per test binary.
namespace expectedMidi
{
using Bytes = std::vector<juce::uint8>;

inline const std::map<std::string, Bytes>& table()
{
    static const auto loaded = []
    {
        std::map<std::string, Bytes> result;
        juce::ChildProcess script;

        if (! script.start (juce::StringArray { "/usr/bin/python3", KESTRUM_MIDI_BYTES_SCRIPT }))
        {
            ADD_FAILURE() << "the MIDI fixture script could not be started";
            return result;
        }

        const auto output = script.readAllProcessOutput();
        EXPECT_EQ (script.getExitCode(), 0u) << output;

        for (const auto& line : juce::StringArray::fromLines (output))
        {
            if (! line.contains (": "))
                continue;

            Bytes bytes;

            for (const auto& hex : juce::StringArray::fromTokens (line.fromLastOccurrenceOf (": ", false, false), " ", {}))
                bytes.push_back ((juce::uint8) hex.getHexValue32());

            result[line.upToLastOccurrenceOf (": ", false, false).toStdString()] = bytes;
        }

        return result;
    }();

    return loaded;
}

// The named message's bytes; a name the script does not print fails the test.
inline Bytes bytes (const std::string& name)
{
    const auto found = table().find (name);

    if (found == table().end())
    {
        ADD_FAILURE() << "no expected MIDI bytes named \"" << name << "\"";
        return {};
    }

    return found->second;
}

inline Bytes of (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}
} // namespace expectedMidi
