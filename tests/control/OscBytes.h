/*
 * Builds raw OSC packets as byte strings, so that tests can also form packets a proper sender
 * would not write. Callers join the padded address, the padded type tags and the arguments, then
 * may wrap the result in a bundle.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// OSC packets laid out by hand: strings zero-terminated and padded to four
// bytes, numbers big-endian.
namespace oscbytes
{
inline std::string padded (std::string text)
{
    // The terminator comes before the padding, so "/abc" grows to eight bytes, not four.
    text.push_back ('\0');

    while (text.size() % 4 != 0)
        text.push_back ('\0');

    return text;
}

inline std::string int32 (std::uint32_t v)
{
    return { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v };
}

inline std::string floatMessage (const std::string& address, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return padded (address) + padded (",f") + int32 (bits);
}

inline std::string bundleOf (const std::vector<std::string>& elements)
{
    auto bundle = padded ("#bundle") + std::string (8, '\0');

    for (const auto& element : elements)
        bundle += int32 ((std::uint32_t) element.size()) + element;

    return bundle;
}
} // namespace oscbytes
