#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in image download thread. When started it walks its own copy of the
// known-plug-in list and, for every type that has no picture in the settings
// folder's "Thumbnails/" yet, asks the image service for a picture link,
// fetches the picture and keeps it as a JPEG file that the plug-in menu shows.
//
// The service is the user's own choice: the "PluginImageServer" setting names
// its host (optionally with ":port"), and the client talks only HTTPS to
// "https://<host>/kestrum/pluginDb/pluginDb.php", with certificate checks, and
// fetches pictures only from that same host and port. While the setting is
// empty (the default) a run sends nothing. "PluginImageServerCaFile" may name a
// PEM file of certificate authorities to trust for that server (for a private
// server with its own certificate); empty by default.
//
// Owned by the plug-in manager, which stops it, replaces the list and starts it
// again after each scan; the list is only replaced while the thread is stopped.
class thumbnailDbAccess : public juce::Thread
{
public:
    thumbnailDbAccess();
    ~thumbnailDbAccess() override;

    // Rebuilds the thread's own list from the given list's XML. Message thread,
    // thread stopped.
    void setKnownPlugins (const juce::KnownPluginList& list);

    void run() override;

    // "Thumbnails/" + legal format name + "-" + lower-case hex hash of the
    // descriptive name + ".jpg" in the settings folder; creates the folder.
    static juce::File getImageFile (const juce::PluginDescription& type);

    // The unsigned 32-bit text hash of the descriptive name, lower-case hex.
    static juce::String getDescriptionHash (const juce::PluginDescription& type);

    static constexpr const char* endpointSettingKey = "PluginImageServer";
    static constexpr const char* caFileSettingKey = "PluginImageServerCaFile";
    static constexpr const char* endpointPath = "/kestrum/pluginDb/pluginDb.php";

    // Replies and pictures larger than this are dropped.
    static constexpr size_t maxDownloadBytes = 1024 * 1024;

private:
    juce::KnownPluginList knownPlugins;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (thumbnailDbAccess)
};
