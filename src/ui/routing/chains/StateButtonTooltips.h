#pragma once

// The tooltips that the chain header and the plug-in boxes share: their
// state buttons act the same way on a chain and on a plug-in.
namespace StateButtonTooltips
{
inline constexpr const char* power = "Toggle processing of this plugin.\nWhen processing is turned off, "
                                     "the plugin's DSP code is not executed, saving CPU";
inline constexpr const char* bypass = "Toggle audio bypass.\nWhen bypass is on the audio inputs are "
                                      "routed directly to the outputs";
inline constexpr const char* audioMute = "Mute the audio output of this plugin";
inline constexpr const char* midiMute = "Toggle Midi Mute for this plugin.\nWhen MIDI Mute is on no new "
                                        "notes or controllers are sent to the plugin";
inline constexpr const char* options = "Show options menu";
} // namespace StateButtonTooltips
