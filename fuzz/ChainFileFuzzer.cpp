#include "processors/settings/ChainSettingsContainer.h"
#include "processors/settings/PluginSettingsContainer.h"
#include "processors/snapshots/PluginSnapshot.h"
#include "processors/plugins/PluginStateCheck.h"
#include "storage/SafeValueTreeFile.h"
#include "storage/SafeXmlFile.h"

#include <cmath>
#include <cstdint>
#include <string>

// Feeds arbitrary input to the readers of chain files and settings containers:
// text starting with '<' as a chain file (XML), anything else as a binary
// value tree (global snapshot entries, snapshot files). Every "ChainSettings",
// "Plugin" and "PluginSnapshot" tree found anywhere in it is read. Besides the
// sanitizers' findings it checks the readers' promises: what they accept is in
// range, and a stored plug-in state they accept is one the framework's VST3
// host unpacks without reading past it.
namespace
{
void expect (bool condition)
{
    if (! condition)
        __builtin_trap();
}

bool isValidGain (float gain) { return std::isfinite (gain) && gain >= 0.0f && gain <= processorSettingsContainer::maxGain; }

void checkChainSettings (const juce::ValueTree& tree)
{
    ChainSettingsContainer settings;
    settings.readFromValueTree (tree);

    if (settings.readProblem.isNotEmpty())
        return;

    const auto& values = settings.chainSettings;
    expect (isValidGain (settings.state.inputGain.load()) && isValidGain (settings.state.outputGain.load()));
    expect (values.delayMode >= 0 && values.delayMode <= 2 && values.adcGroup >= 0);
    expect (std::isfinite (values.manualDelayMs) && values.manualDelayMs >= 0.0f && values.manualDelayMs <= 1000.0f);

    if (tree.hasProperty ("ChainIOcount") || tree.hasProperty ("ChainInputCount") || tree.hasProperty ("ChainMainInputBusConfig"))
    {
        expect (values.getNumMainInputChannels() >= 1 && values.getNumMainInputChannels() <= 64);
        expect (values.getNumMainOutputChannels() >= 1 && values.getNumMainOutputChannels() <= 64);
        expect (values.getNumSideChainChannels() <= 64 && values.getNumAuxChannels() <= 64);
    }
}

void checkSnapshot (const PluginSnapshot& snapshot)
{
    for (int i = 0; i < const_cast<PluginSnapshot&> (snapshot).getNumParameters(); ++i)
    {
        const auto value = const_cast<PluginSnapshot&> (snapshot).getParameterValue (i);
        expect (value >= 0.0 && value <= 1.0);
    }

    // The framework's own unpacking of the VST3 host's wrapper, as
    // VST3PluginInstance::setStateInformation runs it.
    const auto& chunk = snapshot.getChunk();

    if (chunk.getSize() > 0 && PluginStateCheck::formatOfTypeId (snapshot.getPluginTypeId()) == "VST3")
        expect (juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()) != nullptr);
}

void readEverything (const juce::ValueTree& tree, int depth)
{
    if (depth > 64)
        return;

    if (tree.hasType ("ChainSettings"))
        checkChainSettings (tree);

    if (tree.hasType ("Plugin") && tree.getChildWithName (processorSettingsContainer::treeType).isValid())
    {
        PluginSettingsContainer plugin;
        plugin.readPluginFromValueTree (tree);

        if (plugin.readProblem.isEmpty())
        {
            expect (isValidGain (plugin.state.inputGain.load()) && isValidGain (plugin.state.outputGain.load()));
            checkSnapshot (*plugin.snapshot);
        }
    }

    if (tree.hasType (PluginSnapshot::treeType))
    {
        PluginSnapshot snapshot;
        snapshot.readFromValueTree (tree, true);

        if (snapshot.getReadProblem().isEmpty())
            checkSnapshot (snapshot);
    }

    for (const auto& child : tree)
        readEverything (child, depth + 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Settings containers own MIDI properties, which are change broadcasters.
    static juce::ScopedJuceInitialiser_GUI framework;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String error;
    juce::ValueTree tree;

    if (size > 0 && data[0] == '<')
    {
        // Zero-terminated, as a file's text is once loaded: the framework's
        // UTF-8 reader may look one character past a given end.
        const std::string text (reinterpret_cast<const char*> (data), size);

        // Text that is no UTF-8 is the XML validator's to refuse; the
        // framework's parser and string functions read past such text.
        if (! juce::CharPointer_UTF8::isValidString (text.c_str(), (int) size) || text.find ('\0') != std::string::npos)
            return 0;

        if (auto xml = SafeXmlFile::parse (juce::String::fromUTF8 (text.c_str(), (int) size), error))
            tree = juce::ValueTree::fromXml (*xml);
    }
    else
    {
        tree = SafeValueTreeFile::readFromData (data, size, error);
    }

    if (tree.isValid())
        readEverything (tree, 0);

    return 0;
}
