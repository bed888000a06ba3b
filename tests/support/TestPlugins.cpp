#include "TestPlugins.h"

#include <gtest/gtest.h>

namespace testplugins
{
namespace
{
const char* getBundlePath (Kind kind)
{
    switch (kind)
    {
        case Kind::gain:      return KESTRUM_TEST_PLUGIN_GAIN;
        case Kind::latency:   return KESTRUM_TEST_PLUGIN_LATENCY;
        case Kind::midi:      return KESTRUM_TEST_PLUGIN_MIDI;
        case Kind::sidechain: return KESTRUM_TEST_PLUGIN_SIDECHAIN;
        case Kind::crasher:   return KESTRUM_TEST_PLUGIN_CRASHER;
        case Kind::hanger:    return KESTRUM_TEST_PLUGIN_HANGER;
    }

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

    return *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> create (Kind kind, double sampleRate, int blockSize)
{
    const auto description = describe (kind);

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

    if (found.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
}
} // namespace testplugins
