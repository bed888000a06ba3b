/*
 * Turns typed text into numbers that are always finite and in range, so callers need no checks of
 * their own for that.
 */
#include "ui/toolkit/TypedNumber.h"

#include <cmath>
#include <limits>

namespace TypedNumber
{
double read (const juce::String& text)
{
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}

int readWhole (const juce::String& text)
{
    // Just one sign is taken off: "--5" leaves "-5", which has no leading digits and reads as 0.
    auto rest = text.trimStart();
    const auto negative = rest.startsWithChar ('-');

    if (negative || rest.startsWithChar ('+'))
        rest = rest.substring (1);

    // Ten digits already reach past int; more would overflow the reading.
    const auto digits = rest.initialSectionContainingOnly ("0123456789").trimCharactersAtStart ("0");
    // Leading zeros are gone by now, so they don't count towards the ten. Negating the int64
    // maximum cannot overflow, and the clamp below turns "-3000000000" into -2147483648.
    const auto magnitude = digits.length() > 10 ? std::numeric_limits<juce::int64>::max() : digits.getLargeIntValue();
    const auto value = negative ? -magnitude : magnitude;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), value);
}
} // namespace TypedNumber
