#pragma once

#include <juce_core/juce_core.h>

// The tempi the transport takes, typed, stored or sent by a cue. A tempo
// beyond them would reach every plug-in through the play head and turn its
// beat positions into nonsense; NaN fails the comparisons as well. Tap and
// MIDI-clock readings are not limited.
namespace TempoRange
{
constexpr double minimum = 1.0, maximum = 999.0;

inline bool isUsable (double bpm) noexcept { return bpm >= minimum && bpm <= maximum; }

// Why a stored tempo was not taken, for the user: "<what> of 1e+09 BPM is
// outside 1 to 999 BPM and was not taken; <kept> BPM stays".
inline juce::String describeRefused (const juce::String& what, double bpm, double kept)
{
    return what + " of " + juce::String (bpm) + " BPM is outside " + juce::String (minimum) + " to " + juce::String (maximum)
           + " BPM and was not taken; " + juce::String (kept) + " BPM stays";
}
} // namespace TempoRange
