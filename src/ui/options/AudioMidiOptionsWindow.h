#pragma once

#include "ui/options/OptionsDialog.h"

class AudioCore;
class DataModule;
class MidiHandler;

// The audio and MIDI hardware setup: the audio device, its channels and
// their labels, the MIDI devices, the default patch of new plug-ins and the
// processing threads. Each opening builds fresh pages that read the model's
// state; the device setup in use is written to "AudioMidiSettings.xml" when
// the window goes, however its dialog was closed. Message thread.
class AudioMidiOptionsWindow : public OptionsDialog
{
public:
    // The MIDI handler is the audio core's.
    AudioMidiOptionsWindow (AudioCore* audioCore, MidiHandler* midiHandler, DataModule* dataModule);
    ~AudioMidiOptionsWindow() override;

private:
    DataModule* dataModule;

    JUCE_DECLARE_NON_COPYABLE (AudioMidiOptionsWindow)
};
