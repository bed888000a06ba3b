#pragma once

#include "processors/plugins/HiddenPluginList.h"
#include "processors/plugins/PluginListFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class DataModule;
class PluginContainer;
class thumbnailDbAccess;

// Knows which plug-ins exist on the machine and holds the project's plug-ins.
//
// The known types, the types that failed to scan and the five most recently
// created plug-ins live in "PluginsX64.xml" of the settings folder (the name
// is the one every installation has always used). The known list is read at
// construction and whenever the plug-in manager window asks, and written back
// at destruction when it changed here (never over a newer list that a scanner
// wrote meanwhile); the recent list is written whenever it changes. See
// PluginListFile for how two processes share the file.
//
// Formats: LV2 then VST3. The first place is the one VST2 holds where VST2
// hosting exists, so stored format positions and menu ids keep their numbers.
// Types of a format this build cannot host (such as "VST" entries of a list
// copied from elsewhere) stay in the file but are never found by the lookups,
// so a project that names one reports the plug-in as missing.
//
// Message thread only. The known list's own lock guards it against the
// scanner and the image thread; the searches copy its types under that lock.
class PluginManager : public juce::ChangeListener,
                      public juce::ChangeBroadcaster
{
public:
    explicit PluginManager (DataModule&);
    ~PluginManager() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    //==============================================================================
    // Known plug-ins
    void loadKnownPluginList();
    std::unique_ptr<juce::PropertiesFile> openPluginListFile();
    void removeMissingPlugins();

    // Writes the known list and the failed list (none removes the value) into
    // the list file at once. Only while no scan runs: the scanner owns both
    // lists until it ends.
    bool savePluginLists (const juce::XmlElement* failedList);

    juce::KnownPluginList& getKnownPlugins() noexcept { return knownPlugins; }
    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }
    juce::PropertiesFile* getPluginListFile() const noexcept { return pluginListFile.get(); }
    juce::File getHiddenPluginsFile() const { return hiddenPlugins.getFile(); }

    // A known type with exactly this descriptive name and format name.
    std::unique_ptr<juce::PluginDescription> findPluginDescription (const juce::String& descriptiveName,
                                                                    const juce::String& formatName) const;

    // The known type with this identifier string or, failing that, the first
    // type that matches at least two of its format, name and unique-id fields.
    std::unique_ptr<juce::PluginDescription> findPluginDescriptionLoose (const juce::String& identifier) const;

    // Whether the plug-in menu leaves this type out ("HiddenPlugins.xml").
    bool isPluginHidden (const juce::PluginDescription&);

    //==============================================================================
    // Recent plug-ins ("RecentPlugin0" to "RecentPlugin4", the newest first)
    void loadRecentPlugins();
    void saveRecentPlugins();
    juce::StringArray getRecentPlugins() const { return recentPlugins; }

    //==============================================================================
    // Plug-in images
    void clearPluginThumbnails();
    void restartImageDownload();
    bool isImageThreadRunning() const;

    // Asks before the plug-in images are deleted. By default a modal OK/Cancel
    // box; whoever runs the model without a user (tests) answers it instead.
    std::function<bool (const juce::String& title, const juce::String& message)> askOkCancel;

    //==============================================================================
    // Instantiates the plug-in at the given rate and block size, wraps it in a
    // new container, lists it and notes it among the recent plug-ins. Empty,
    // with the format's error text, when the plug-in cannot be loaded (also
    // for a format this build does not host); then nothing changes.
    std::shared_ptr<PluginContainer> createPluginContainer (const juce::PluginDescription&, double sampleRate,
                                                            int blockSize, juce::String& errorMessage);

    //==============================================================================
    // The project's plug-ins, in creation order (also those inside chains)
    int getNumPlugins() const noexcept { return (int) plugins.size(); }
    PluginContainer* getPlugin (int index) const noexcept;
    std::shared_ptr<PluginContainer> getFirstPlugin() const;
    std::shared_ptr<PluginContainer> getSharedPlugin (const PluginContainer*) const;
    int indexOfPlugin (const PluginContainer*) const noexcept;
    PluginContainer* getPluginById (int processorId) const noexcept;
    juce::Array<PluginContainer*> getPluginsWithControllableType (const juce::String& typeId) const;
    void removePluginFromList (const std::shared_ptr<PluginContainer>&);

    static constexpr const char* pluginListFileName = PluginListFile::fileName;
    static constexpr const char* hiddenPluginsFileName = "HiddenPlugins.xml";
    static constexpr const char* thumbnailFolderName = "Thumbnails";
    static constexpr int maxRecentPlugins = 5;

    static constexpr juce::int64 maxPluginListFileBytes = PluginListFile::maxBytes;

private:
    void addToRecentPlugins (const juce::PluginDescription&);
    bool canHostFormat (const juce::String& formatName) const;
    juce::Array<juce::PluginDescription> copyHostableTypes() const;

    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    // The list file as last read. No value is ever set on it (every write
    // goes through PluginListFile::update), so it never saves old values.
    std::unique_ptr<juce::PropertiesFile> pluginListFile;
    // The known list's text as this program last read or wrote it.
    juce::String lastSyncedKnownList;
    DataModule& dataModule;
    std::vector<std::shared_ptr<PluginContainer>> plugins;
    juce::StringArray recentPlugins;
    std::unique_ptr<thumbnailDbAccess> imageThread;
    HiddenPluginList hiddenPlugins;

    JUCE_DECLARE_NON_COPYABLE (PluginManager)
};
