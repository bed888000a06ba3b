#pragma once

#include "storage/AppSettings.h"

// Which classes of nodes the patch grid shows: true (the default) means
// shown. Every change is stored at once, so the choice survives a restart.
namespace PatchGridSettings
{
inline constexpr const char* showHardwareInputs = "PatchGridShowHWI";
inline constexpr const char* showHardwareOutputs = "PatchGridShowHWO";
inline constexpr const char* showChainInputs = "PatchGridShowChainIn";
inline constexpr const char* showChainOutputs = "PatchGridShowChainOut";
inline constexpr const char* showAudioCueOutputs = "PatchGridShowAudioCue";

inline bool isShown (const char* key) { return settings::getBool (key, true); }
} // namespace PatchGridSettings
