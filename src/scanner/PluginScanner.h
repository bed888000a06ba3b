#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class FolderWalk;

// The work of the out-of-process plug-in scanner (the program
// "PluginScannerX64" beside the application): it examines plug-ins and keeps
// "KnownPluginList" and "FailedPluginList" of the plug-in list file up to
// date, so that the program reads the results as they come.
//
// A plug-in may take the whole process down while it is examined, so each one
// is recorded as a crash entry, and the file written, before it is touched;
// the entry goes again once the plug-in has been examined. The file also names
// the plug-in under examination, so that the program shows it as being
// scanned while the scanner runs. A run that ended on a plug-in so leaves that
// plug-in's crash entry behind, and the next run (the program starts the
// scanner again after any end but a complete one) passes over it.
//
// A plug-in in which no format finds anything is listed as failed ("PLUGIN"
// with "name" and "file"), once; a later scan that finds it takes it off.
//
// Formats: LV2 then VST3, as the program's plug-in manager has them.
class PluginScanner
{
public:
    explicit PluginScanner (juce::File listFile);

    // Examines every plug-in of the format ("LV2", "VST3") in its default
    // places that is new or changed since it was last listed. False when the
    // format is not one this scanner knows.
    bool scanFormat (const juce::String& formatName);

    // Examines the plug-ins at these paths (files, bundles, LV2 URIs), and
    // everything below a folder that is not a plug-in itself, whether listed
    // before or not. Folders and plug-ins reached twice (through links) are
    // examined once.
    void scanPaths (const juce::StringArray& paths);

    // The exit code that tells the program a scan is complete.
    static constexpr int scanComplete = 100;

private:
    void load();
    void save();
    bool scanOne (juce::AudioPluginFormat&, const juce::String& fileOrIdentifier);
    void scanPath (const juce::String& path, bool namedByUser, FolderWalk&);
    void setFailed (const juce::String& fileOrIdentifier, bool failed);

    juce::File listFile;
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    std::unique_ptr<juce::XmlElement> failedList;
    juce::String underExamination; // written beside its crash entry

    JUCE_DECLARE_NON_COPYABLE (PluginScanner)
};
