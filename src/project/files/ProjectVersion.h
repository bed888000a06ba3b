#pragma once

#include <juce_core/juce_core.h>

// What a project file tells about the program version that wrote it.

// A code for the program version text stored as "appVersion": 38 for "2019",
// 39 for "2020.1", 40 for "2020.2" and the other 2020 versions but "2020.3"
// (41), 50 for "2022", 37 for anything else.
int getProjectVersionCode (const juce::String& appVersion);

// Versions 38 to 40 computed plug-in gain the old way: their projects load
// with the compatibility gain on unless the file says otherwise.
bool getDefaultFixGainBug (const juce::String& appVersion);
