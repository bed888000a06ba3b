#pragma once

#include "storage/AppSettings.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"
#include "support/TemporarySettings.h"
#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// The plug-ins a picker offers: the project's VST3 test plug-ins and a few of
// Debian's LV2 plug-ins (mda and x42), described as a scan finds them, with
// pictures made by ImageMagick in the settings folder's "Thumbnails/".
namespace pickertest
{
// Scanned once per test binary.
inline const juce::Array<juce::PluginDescription>& vst3Types()
{
    static const auto types = []
    {
        juce::Array<juce::PluginDescription> result;

        for (auto kind : { testplugins::Kind::gain, testplugins::Kind::latency, testplugins::Kind::midi, testplugins::Kind::sidechain })
            result.add (testplugins::describe (kind));

        return result;
    }();

    return types;
}

inline const juce::Array<juce::PluginDescription>& lv2Types()
{
    static const auto types = []
    {
        juce::Array<juce::PluginDescription> result;
        juce::LV2PluginFormat format;
        auto mda = 0;

        for (const auto& uri : format.searchPathsForPlugins ({}, true, false))
        {
            const auto wanted = (uri.contains ("/mda/") && mda < 5) || uri == "http://gareus.org/oss/lv2/balance"
                                || uri == "http://gareus.org/oss/lv2/nodelay";

            if (! wanted)
                continue;

            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, uri);

            for (auto* type : found)
                result.add (*type);

            mda += uri.contains ("/mda/") ? 1 : 0;
        }

        return result;
    }();

    return types;
}

inline juce::PluginDescription vst3 (testplugins::Kind kind)
{
    for (const auto& type : vst3Types())
        if (type.fileOrIdentifier == testplugins::getBundle (kind).getFullPathName())
            return type;

    return {};
}

inline juce::File thumbnailFolder()
{
    return getSettingsFolderFile (PluginManager::thumbnailFolderName);
}

// A JPEG made by ImageMagick from a picture description ("xc:#20c040").
inline bool convertJpeg (const juce::File& file, const juce::String& picture, int size = 64)
{
    file.getParentDirectory().createDirectory();
    juce::ChildProcess convert;

    if (! convert.start (juce::StringArray { "convert", "-size", juce::String (size) + "x" + juce::String (size), picture,
                                             "-quality", "95", file.getFullPathName() }))
        return false;

    convert.waitForProcessToFinish (10000);
    return convert.getExitCode() == 0 && file.existsAsFile();
}

// A JPEG of one colour.
inline bool writeJpeg (const juce::File& file, juce::Colour colour, int size = 64)
{
    return convertJpeg (file, "xc:#" + colour.toDisplayString (false), size);
}

// The first half of a busy JPEG (so the cut falls in its picture data, past
// the headers), as a download cut short leaves it.
inline bool writeTruncatedJpeg (const juce::File& file)
{
    const auto whole = file.getSiblingFile ("whole-" + file.getFileName());

    if (! convertJpeg (whole, "plasma:fractal", 128))
        return false;

    juce::MemoryBlock data;
    whole.loadFileAsData (data);
    whole.deleteFile();
    return file.replaceWithData (data.getData(), data.getSize() / 2);
}

// After the action that should close the modal box: a box still open fails
// the test and is ended with -1, so nothing hangs.
inline void expectClosed (juce::Component& modal)
{
    if (! ui::pumpUntil ([&] { return ! modal.isCurrentlyModal(); }, 3000))
    {
        ADD_FAILURE() << "the call-out box stayed open";
        modal.exitModalState (-1);
    }
}

// A model without an audio device whose plug-in manager knows the given
// types and lists the given recent identifiers; nothing hidden, no pictures,
// no stored settings.
class PickerModel
{
public:
    PickerModel (const juce::Array<juce::PluginDescription>& known, const juce::StringArray& recent = {})
    {
        for (const auto* name : { PluginListFile::fileName, PluginListFile::refusedFileName, PluginManager::hiddenPluginsFileName })
            getSettingsFolderFile (name).deleteFile();

        thumbnailFolder().deleteRecursively();

        juce::KnownPluginList list;

        for (const auto& type : known)
            list.addType (type);

        EXPECT_TRUE (PluginListFile::update (PluginListFile::getDefaultFile(), [&] (juce::PropertiesFile& file)
        {
            file.setValue (PluginListFile::knownListKey, list.createXml().get());

            for (int i = 0; i < recent.size(); ++i)
                file.setValue ("RecentPlugin" + juce::String (i), recent[i]);
        }));

        data = new DataModule (false);
    }

    ~PickerModel()
    {
        data = nullptr;
        thumbnailFolder().deleteRecursively();
        getSettingsFolderFile (PluginManager::hiddenPluginsFileName).deleteFile();
    }

    PluginManager& manager() const { return *data->getPluginManager(); }

    // "HiddenPlugins.xml" hiding these plug-ins.
    static void hide (const juce::Array<juce::PluginDescription>& types)
    {
        juce::XmlElement hidden ("HiddenPlugins");

        for (const auto& type : types)
            hidden.createNewChildElement ("plug")->setAttribute ("plugid", type.fileOrIdentifier);

        EXPECT_TRUE (hidden.writeTo (getSettingsFolderFile (PluginManager::hiddenPluginsFileName)));
    }

    TemporarySettings settings;
    DataModule::Ptr data;
};
} // namespace pickertest
