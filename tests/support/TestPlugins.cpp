/*
 * Leads from a kind of test plug-in to its built bundle, and from there to a description, a loaded
 * instance or a link in the user's plug-in folder. Descriptions come from a real VST3 scan, except
 * for the two kinds that cannot be loaded in process: theirs is the gain plug-in's with the name,
 * path and id replaced. create builds on describe, and both record a test failure and hand back an
 * empty value when something is missing. LV2 plug-ins are looked up by URI through one format
 * object that the whole process shares.
 */
#include "TestPlugins.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

namespace testplugins
{
namespace
{
const char* getBundlePath (Kind kind)
{
    switch (kind)
    {
        case Kind::gain:      return buildpaths::testPluginGain();
        case Kind::latency:   return buildpaths::testPluginLatency();
        case Kind::midi:      return buildpaths::testPluginMidi();
        case Kind::sidechain: return buildpaths::testPluginSidechain();
        case Kind::crasher:   return buildpaths::testPluginCrasher();
        case Kind::hanger:    return buildpaths::testPluginHanger();
    }

    // The switch has no default, so a compiler can warn when a new kind is left out; this line
    // serves only values outside the enumeration.
    return "";
}
} // namespace

juce::File getBundle (Kind kind)
{
    return juce::File (juce::String (getBundlePath (kind)));
}

juce::PluginDescription describe (Kind kind)
{
    if (kind == Kind::crasher || kind == Kind::hanger)
    {
        ADD_FAILURE() << "the crasher and the hanger must never be scanned in the test process";
        return {};
    }

    const auto bundle = getBundle (kind);

    // Checked before the scan, so that a missing build is told apart from a bundle in which the
    // format finds nothing.
    if (! bundle.isDirectory())
    {
        ADD_FAILURE() << "test plug-in not built: " << bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << bundle.getFullPathName() << ", found " << found.size();
        return {};
    }

    // Returned as a copy, since the array owns the description and deletes it on return.
    return *found.getFirst();
}

namespace
{
// The VST3 host identifies a JUCE plug-in's class by a hash of its class id,
// which the wrapper builds from two fixed words and the manufacturer and
// plug-in codes.
int vst3ClassHash (const char* manufacturerCode, const char* pluginCode)
{
    // The first character goes into the top byte: "Kgai" becomes 0x4B676169. A code needs at least
    // four characters.
    const auto fourChars = [] (const char* code)
    { return (juce::uint32) code[0] << 24 | (juce::uint32) code[1] << 16 | (juce::uint32) code[2] << 8 | (juce::uint32) code[3]; };

    // Unsigned, so that overflow wraps round modulo 2^32. The first word leaves 0xABCDEF01, the
    // second 0x5F72EC0A; the order of the words matters.
    juce::uint32 hash = 0;

    for (const auto word : { (juce::uint32) 0xABCDEF01, (juce::uint32) 0x9182FAEB, fourChars (manufacturerCode), fourChars (pluginCode) })
        hash = hash * 31 + word;

    return (int) hash;
}
} // namespace

juce::PluginDescription describeWithoutScanning (Kind kind)
{
    auto description = describe (Kind::gain);
    // The gain plug-in can be scanned, so its real id tests the formula before it is used for a
    // kind that cannot. A mismatch fails the test, but the description is still returned.
    EXPECT_EQ (description.uniqueId, vst3ClassHash ("Kstt", "Kgai")) << "the class id rule no longer holds";

    // Pass only the crasher or the hanger: whatever is not the hanger gets the crasher's name and
    // code.
    const auto hangs = kind == Kind::hanger;
    description.name = description.descriptiveName = hangs ? "Kestrum Test Hanger" : "Kestrum Test Crasher";
    description.fileOrIdentifier = getBundle (kind).getFullPathName();
    description.uniqueId = vst3ClassHash ("Kstt", hangs ? "Khan" : "Kcra");
    return description;
}

std::unique_ptr<juce::AudioPluginInstance> create (Kind kind, double sampleRate, int blockSize)
{
    const auto description = describe (kind);

    // An empty path is the sign that describe failed, and it has already recorded why.
    if (description.fileOrIdentifier.isEmpty())
        return nullptr;

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not load " << description.name << ": " << error;
        return nullptr;
    }

    // This only stores the rate and block size for the instance to report; prepareToPlay is left
    // to the caller.
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> createLv2 (const juce::String& uri, double sampleRate, int blockSize)
{
    // The format loads every installed plug-in when it is created; one per
    // process is enough.
    static juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);

    // A bundle linked into ~/.lv2 after the format was made is found by a
    // new look through the folders.
    if (found.isEmpty())
    {
        format.searchPathsForPlugins (format.getDefaultLocationsToSearch(), true, false);
        format.findAllTypesForFile (found, uri);
    }

    if (found.isEmpty())
        return nullptr;

    // The text is dropped: a plug-in that fails to load gives the caller nullptr, just as one that
    // is not installed does.
    juce::String error;
    return format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
}

juce::File userVst3Folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
}

std::map<Kind, juce::String> linkIntoUserVst3Folder()
{
    std::map<Kind, juce::String> linked;
    // Erases whatever the folder holds, so the home must be the test's own. Links are removed
    // without following them, which leaves the built bundles in place.
    userVst3Folder().deleteRecursively();

    if (! userVst3Folder().createDirectory())
        return linked;

    for (const auto kind : { Kind::gain, Kind::latency, Kind::midi, Kind::sidechain, Kind::crasher, Kind::hanger })
    {
        const auto bundle = getBundle (kind);
        const auto link = userVst3Folder().getChildFile (bundle.getFileName());

        if (bundle.createSymbolicLink (link, true))
            linked[kind] = link.getFullPathName();
    }

    return linked;
}

const char* const refusingUiUri = "http://kestrum.test/plugins/refusing-ui#stereo";

juce::File userLv2Folder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2");
}

bool linkRefusingUiIntoUserLv2Folder()
{
    const juce::File bundle (juce::String (buildpaths::testLv2RefusingUi()));

    // Looks for the library itself, so a bundle folder without it counts as not built.
    if (! bundle.getChildFile ("refusing_ui.so").existsAsFile())
    {
        ADD_FAILURE() << "test LV2 plug-in not built: " << bundle.getFullPathName();
        return false;
    }

    const auto link = userLv2Folder().getChildFile (bundle.getFileName());
    // The folder must exist before the link is made. Unlike the VST3 folder it is not emptied
    // first; an older link of the same name is replaced.
    return userLv2Folder().createDirectory() && bundle.createSymbolicLink (link, true);
}
} // namespace testplugins
