#pragma once

#include <juce_core/juce_core.h>

// Ids of controls, controllers and controller maps, and how an id that points
// at another object is written into a stored tree.
namespace objectIds
{
// Controls and controllers: the millisecond counter plus a random number below
// 300000. A sum that does not fit a positive 32-bit integer is halved as an
// unsigned number, so these ids are always positive.
juce::int32 newControlId();

// Controller maps take the same sum without any correction; their ids may be
// negative.
juce::int32 newMapId();

// Stored as a 64-bit integer holding the id's 32-bit pattern read as unsigned
// (an id -n is written as 4294967296 - n), so that every id stays one positive
// number in the file whatever its sign.
juce::int64 toStored (juce::int32 id) noexcept;

// Keeps the low 32 bits of a stored id, which reads both the 64-bit form and a
// plain 32-bit one. A value that is no number (a damaged tree) gives fallback.
juce::int32 fromStored (const juce::var& stored, juce::int32 fallback);
} // namespace objectIds
