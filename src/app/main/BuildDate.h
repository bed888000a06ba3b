#pragma once

#include <juce_core/juce_core.h>

// The day this program was built, as "5 May 2023": day of the month, the
// abbreviated English month name and the year. The build writes it afresh
// each time (cmake/WriteBuildDate.cmake).
const char* getBuildDateText();

inline juce::String getBuildDate() { return getBuildDateText(); }
inline juce::String getBuildYear() { return getBuildDate().fromLastOccurrenceOf (" ", false, false); }
