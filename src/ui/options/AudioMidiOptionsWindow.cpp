/*
 * Fills a tabbed dialog with its option pages, handing each the model object it works on, and
 * opens on the first. The pages act on the model themselves; the window only has the settings
 * saved at the end.
 */
#include "ui/options/AudioMidiOptionsWindow.h"
#include "project/DataModule.h"
#include "ui/options/AudioChannelOptionsComp.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/DefaultPatchOptions.h"
#include "ui/options/MidiOptionsComponent.h"
#include "ui/options/PerformanceMonitor.h"

AudioMidiOptionsWindow::AudioMidiOptionsWindow (AudioCore* audioCore, MidiHandler* midiHandler, DataModule* data)
    : dataModule (data)
{
    tabs.setTabBarDepth (windowTabDepth);
    addPage ("Audio Device Settings", new AudioHardwareOptionsComp (audioCore, dataModule));
    addPage ("Audio Inputs & Outputs", new AudioChannelOptionsComp (audioCore));
    addPage ("MIDI Devices", new MidiOptionsComponent (midiHandler));
    addPage ("Default Audio & Midi Patch", new DefaultPatchOptions (dataModule));
    addPage ("Performance Options", new PerformanceMonitor (dataModule, true));
    tabs.setCurrentTabIndex (0);
    setSize (860, 700);
}

AudioMidiOptionsWindow::~AudioMidiOptionsWindow()
{
    // Runs before the inherited tabs are destroyed. Without a data module nothing is saved.
    if (dataModule != nullptr)
        dataModule->saveAudioMidiSettings();
}
