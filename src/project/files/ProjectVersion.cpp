/*
 * Maps the stored version text to a code, from which the gain default is derived.
 */
#include "project/files/ProjectVersion.h"

int getProjectVersionCode (const juce::String& appVersion)
{
    // First match wins: "2020.3" before the general "2020".
    static const std::pair<const char*, int> codes[] = {
        { "2019", 38 }, { "2020.1", 39 }, { "2020.2", 40 }, { "2020.3", 41 }, { "2020", 40 }, { "2022", 50 },
    };

    for (const auto& [text, code] : codes)
        if (appVersion.contains (text))
            return code;

    return 37;
}

bool getDefaultFixGainBug (const juce::String& appVersion)
{
    // "2020.3" gives 41 and so false; "2020.4" falls through to "2020", gives 40 and so true.
    const auto code = getProjectVersionCode (appVersion);
    return code >= 38 && code <= 40;
}
