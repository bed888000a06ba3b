#include "ui/toolkit/TypedNumber.h"

#include <gtest/gtest.h>

#include <limits>

// What the panels' entries make of typed text. The framework reads "nan" and
// "inf" as numbers that no gain or tempo can take; here they read as text
// without a number does.
TEST (TypedNumber, NonFiniteAndOverflowingTextReadsAsNoNumber)
{
    const struct
    {
        const char* text;
        double number;
        int whole;
    } cases[] = {
        { "6dB", 6.0, 6 },
        { "  -6.02 dB", -6.02, -6 },
        { "+7.9", 7.9, 7 },
        { "abc", 0.0, 0 },
        { "", 0.0, 0 },
        { "nan", 0.0, 0 },
        { "-NaN", 0.0, 0 },
        { "inf", 0.0, 0 },
        { "-Infinity", 0.0, 0 },
        { "1e999", 0.0, 1 },
        { "1e3", 1000.0, 1 },
        { "99999999999", 99999999999.0, std::numeric_limits<int>::max() },
        { "-000000000000000000002", -2.0, -2 },
        { "-99999999999999999999999", -1.0e23, std::numeric_limits<int>::min() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_DOUBLE_EQ (TypedNumber::read (c.text), c.number);
        EXPECT_EQ (TypedNumber::readWhole (c.text), c.whole);
    }
}
