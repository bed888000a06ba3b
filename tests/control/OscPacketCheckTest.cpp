/*
 * Runs hand-built packets through the well-formedness check and compares each verdict with the
 * expected one. Valid packets sit beside ones with broken text, wrong lengths or too much nesting,
 * and nothing is sent over a socket.
 */
#include "OscBytes.h"
#include "control/osc/OscPacketCheck.h"

#include <gtest/gtest.h>

#include <juce_osc/juce_osc.h>

#include <string>

using oscbytes::int32;
using oscbytes::padded;

namespace
{
std::string bundleOf (const std::string& element) { return oscbytes::bundleOf ({ element }); }
} // namespace

TEST (OscPacketCheck, OnlyPacketsJuceCanReadSafelyPass)
{
    // The non-ASCII letter is valid UTF-8 and must pass, unlike the broken sequences below.
    const auto message = padded ("/mixer/fader1") + padded (",fsi") + int32 (0x3f000000) + padded ("Verse ü") + int32 (7);
    std::string nested = message;
    for (int i = 0; i < 9; ++i) // one level more than is read
        nested = bundleOf (nested);

    struct Case { const char* what; std::string bytes; bool passes; };
    // Lengths must fit what follows: ",ii" promises two integers but only one is there, and the
    // bundle element claims 64 bytes while the message has 44.
    const Case cases[] = {
        { "a message", message, true },
        { "a bundle", bundleOf (message), true },
        { "a blob", padded ("/b") + padded (",b") + int32 (3) + std::string ("abc") + '\0', true },
        { "broken UTF-8 in the address", padded ("/a\xf8\x88") + padded (","), false },
        { "broken UTF-8 in a string", padded ("/a") + padded (",s") + padded ("\xc3("), false },
        { "a space in the address", padded ("/a b") + padded (","), false },
        { "no terminator", std::string ("/abc"), false },
        { "an unknown type", padded ("/a") + padded (",x") + int32 (0), false },
        { "a truncated argument", padded ("/a") + padded (",ii") + int32 (1), false },
        { "a blob longer than the packet", padded ("/b") + padded (",b") + int32 (0xfffffff0u), false },
        { "an element longer than its bundle", padded ("#bundle") + std::string (8, '\0') + int32 (64) + message, false },
        { "bundles nested too deep", nested, false },
        { "an empty packet", std::string(), false },
    };

    // The size is passed along because packets contain zero bytes, which would cut a C string
    // short.
    for (const auto& c : cases)
        EXPECT_EQ (oscInput::isWellFormedPacket (c.bytes.data(), c.bytes.size()), c.passes) << c.what;
}
