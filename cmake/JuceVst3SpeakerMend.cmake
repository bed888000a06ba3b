# The framework's VST3 host (JUCE 7.0.5) turns a channel set into a VST3
# speaker arrangement, one bit a channel. Channels that VST3 has no speaker
# for (the wide left and right of octagonal and 9.1.6 sets, ambisonic channels
# past the third order) and discrete channels past the 36th fall through to a
# shift by more than 64 bits: undefined behaviour, which on this machine sets
# some other speaker's bit. Every bus window asks a plug-in's bus about such
# sets, so a user's click reached it, and a plug-in could take the set for a
# different one of as many channels.
#
# The mend gives such a channel no bit, and a VST3 plug-in is asked about no
# set whose arrangement does not hold one speaker for each of its channels: the
# set is refused as one the plug-in's format cannot describe.
set(kestrum_vst3_speaker_old [=[    auto channelIndex = static_cast<Steinberg::Vst::Speaker> (type) - (static_cast<Steinberg::Vst::Speaker> (AudioChannelSet::discreteChannel0) + 6ull);
    return (1ull << (channelIndex + 33ull /* last speaker in vst layout + 1 */));]=])
set(kestrum_vst3_speaker_new [=[    // Discrete channels from the sixth on take the bits past the last named
    // speaker; any other type has no speaker, and so no bit (the unsigned
    // difference wraps far past 64 for types below that range).
    auto channelIndex = static_cast<Steinberg::Vst::Speaker> (type) - (static_cast<Steinberg::Vst::Speaker> (AudioChannelSet::discreteChannel0) + 6ull);
    const auto bit = channelIndex + 33ull /* last speaker in vst layout + 1 */;
    return bit < 64ull ? (1ull << bit) : 0ull;]=])

set(kestrum_vst3_describable_old [=[inline AudioChannelSet getChannelSetForSpeakerArrangement (Steinberg::Vst::SpeakerArrangement arr) noexcept
]=])
string(CONCAT kestrum_vst3_describable_new [=[// True when every enabled bus of the layout has a VST3 arrangement with one
// speaker for each of its channels.
inline bool canDescribeAsVst3SpeakerArrangements (const AudioProcessor::BusesLayout& layouts) noexcept
{
    for (const auto* buses : { &layouts.inputBuses, &layouts.outputBuses })
        for (const auto& set : *buses)
            if (! set.isDisabled()
                && Steinberg::Vst::SpeakerArr::getChannelCount (getVst3SpeakerArrangement (set)) != set.size())
                return false;

    return true;
}

]=] "${kestrum_vst3_describable_old}")

kestrum_mend_juce_file(juce_audio_processors format_types/juce_VST3Common.h
    kestrum_vst3_speaker_old kestrum_vst3_speaker_new
    kestrum_vst3_describable_old kestrum_vst3_describable_new)

set(kestrum_vst3_apply_old [=[        // someone tried to change the layout while the AudioProcessor is running
        // call releaseResources first!
        jassert (! isActive);
]=])
string(CONCAT kestrum_vst3_apply_new "${kestrum_vst3_apply_old}" [=[

        if (! canDescribeAsVst3SpeakerArrangements (layouts))
            return false;
]=])

kestrum_mend_juce_file(juce_audio_processors format_types/juce_VST3PluginFormat.cpp
    kestrum_vst3_apply_old kestrum_vst3_apply_new)
