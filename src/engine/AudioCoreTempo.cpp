// The audio core's tempo and sync settings ("TempoAndSync").
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"

void AudioCore::setMidiClockActive (bool active) { graphProcessor->setMidiClockActive (active); }
bool AudioCore::isMidiClockActive() const { return graphProcessor->isMidiClockActive(); }
int AudioCore::getMidiClockInputDevice() const { return graphProcessor->getMidiClockDeviceId(); }

void AudioCore::setMidiClockInputDevice (int deviceId)
{
    // An id without a device is kept all the same: the clock is received from
    // whichever input device holds that id, now or once it is (re)created.
    graphProcessor->setMidiClockDeviceId (deviceId);

    if (midiHandler != nullptr)
        midiHandler->followInputDevice (graphProcessor.get(), deviceId);
}

void AudioCore::resetTempoSettings()
{
    graphProcessor->resetTransport();
}

void AudioCore::saveTempoSettings (juce::ValueTree& tree) const
{
    auto& gp = *graphProcessor;
    tree.setProperty ("Tempo", gp.getTempo(), nullptr);
    tree.setProperty ("Playing", gp.isPlaying(), nullptr);
    tree.setProperty ("TimeSigNum", gp.getTimeSignatureNumerator(), nullptr);
    tree.setProperty ("TimeSigDenum", gp.getTimeSignatureDenominator(), nullptr);
    tree.setProperty ("MidiClockActive", gp.isMidiClockActive(), nullptr);
    // No device (-1) is kept in its unsigned 32-bit form.
    tree.setProperty ("MidiClockDevice", (juce::int64) (std::uint32_t) gp.getMidiClockDeviceId(), nullptr);
    tree.setProperty ("MidiClockOffset", gp.getMidiClockOffset(), nullptr);
    tree.setProperty ("MidiClockAverage", gp.isMidiClockAverage(), nullptr);
}

void AudioCore::loadTempoSettings (const juce::ValueTree& tree)
{
    if (! tree.hasType ("TempoAndSync"))
        return;

    auto& gp = *graphProcessor;
    gp.setTempo (tree.getProperty ("Tempo", 120.0));
    gp.setTimeSignatureNumerator (tree.getProperty ("TimeSigNum", 0));
    gp.setTimeSignatureDenominator (tree.getProperty ("TimeSigDenum", 0));
    setMidiClockInputDevice ((int) (std::uint32_t) (juce::int64) tree.getProperty ("MidiClockDevice", 0));
    gp.setMidiClockOffset (tree.getProperty ("MidiClockOffset", 0));
    gp.setMidiClockActive (tree.getProperty ("MidiClockActive", false));
    gp.setMidiClockAverage (tree.getProperty ("MidiClockAverage", false));

    if ((bool) tree.getProperty ("Playing", false))
        gp.play();
    else
        gp.stop();
}
