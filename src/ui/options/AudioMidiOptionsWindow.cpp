#include "ui/options/AudioMidiOptionsWindow.h"
#include "project/DataModule.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/PerformanceMonitor.h"

AudioMidiOptionsWindow::AudioMidiOptionsWindow (AudioCore* audioCore, MidiHandler*, DataModule* data)
    : dataModule (data)
{
    tabs.setTabBarDepth (windowTabDepth);
    addPage ("Audio Device Settings", new AudioHardwareOptionsComp (audioCore, dataModule));
    addPage ("Performance Options", new PerformanceMonitor (dataModule, true));
    tabs.setCurrentTabIndex (0);
    setSize (860, 700);
}

AudioMidiOptionsWindow::~AudioMidiOptionsWindow()
{
    if (dataModule != nullptr)
        dataModule->saveAudioMidiSettings();
}
