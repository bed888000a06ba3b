/*
 * Carries a chain's settings between a live chain, this container and a value tree. Capturing or
 * reading fills chainSettings and processorOrder; writing, applying and recalling only use them,
 * so one of the first two has to come before. In each direction the base class handles the common
 * settings, first in most methods but last in a snapshot recall. The saved plug-in order is put
 * into effect only by the recall, which also uses it to tell which plug-ins the snapshot knew.
 */
#include "processors/settings/ChainSettingsContainer.h"

#include "processors/chains/ChainBusLayoutReader.h"
#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "processors/plugins/PluginContainer.h"
#include "storage/AppSettings.h"
#include "storage/StoredValues.h"

#include <cmath>

ChainSettingsContainer::ChainSettingsContainer() = default;
ChainSettingsContainer::~ChainSettingsContainer() = default;

void ChainSettingsContainer::writeToValueTree (juce::ValueTree& tree)
{
    processorSettingsContainer::writeToValueTree (tree);

    const auto& values = chainSettings;
    tree.setProperty ("ChainADCgroup", values.adcGroup, nullptr);
    // Kept as hex text because reading takes it back with getHexValue32: 0xff336699 is stored as
    // "ff336699".
    tree.setProperty ("ChainColour", juce::String::toHexString (values.colour), nullptr);
    tree.setProperty ("DelayMode", values.delayMode, nullptr);
    tree.setProperty ("ManualDelayMs", (double) values.manualDelayMs, nullptr);
    tree.setProperty ("ChainInputCount", values.getNumMainInputChannels(), nullptr);
    tree.setProperty ("ChainOutputCount", values.getNumMainOutputChannels(), nullptr);

    // Only the first bus has its arrangement stored, and an empty array has no first element to
    // refer to.
    if (! values.inputBuses.isEmpty())
        tree.setProperty ("ChainMainInputBusConfig", values.inputBuses.getReference (0).getSpeakerArrangementAsString(), nullptr);

    if (! values.outputBuses.isEmpty())
        tree.setProperty ("ChainMainOutputBusConfig", values.outputBuses.getReference (0).getSpeakerArrangementAsString(), nullptr);

    tree.setProperty ("SideChainCount", values.getNumSideChainChannels(), nullptr);
    tree.setProperty ("AuxCount", values.getNumAuxChannels(), nullptr);
    tree.setProperty ("MuteAffectsInput", values.muteAffectsInput, nullptr);

    juce::ValueTree order ("ProcessorOrder");

    for (const auto& entry : processorOrder)
    {
        juce::ValueTree plug ("plug");
        // Going through the unsigned type keeps the stored number from being negative: an id of -1
        // is written as 4294967295.
        plug.setProperty ("id", (juce::int64) (juce::uint32) entry.processorId, nullptr);
        plug.setProperty ("type", entry.typeId, nullptr);
        order.appendChild (plug, nullptr);
    }

    // Appended, not replaced: writing twice to the same tree would leave two such children, and
    // reading takes the first, so pass a tree that has none yet.
    tree.appendChild (order, nullptr);
}

// An invalid tree changes nothing. A delay mode, manual delay or bus layout that is refused keeps
// the value the container had before, and reading goes on with the next setting.
void ChainSettingsContainer::readFromValueTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    processorSettingsContainer::readFromValueTree (tree);

    auto& values = chainSettings;
    values.adcGroup = juce::jmax (0, storedValues::readInt (tree, "ChainADCgroup", 0));
    values.colour = (juce::uint32) tree["ChainColour"].toString().getHexValue32();
    values.muteAffectsInput = tree.getProperty ("MuteAffectsInput", false);

    // A missing property means mode 0, while one that is present gets -1 as its fallback, so the
    // two cases can be told apart.
    const int delayMode = tree.hasProperty ("DelayMode") ? storedValues::readInt (tree, "DelayMode", -1) : 0;

    if (delayMode >= ProcessorChain::delayOff && delayMode <= ProcessorChain::delayManual)
        values.delayMode = delayMode;
    else
        refuse ("the delay mode " + tree["DelayMode"].toString() + " is unknown");

    // The finite test has to come before the limit, since a NaN fails both of jlimit's comparisons
    // and would pass through. Finite values are cut to the range: -5 becomes 0 and 2500 becomes
    // 1000.
    const auto manualDelay = (double) tree.getProperty ("ManualDelayMs", 0.0);

    // The delay line holds one second; a longer delay is cut to it anyway.
    if (std::isfinite (manualDelay))
        values.manualDelayMs = (float) juce::jlimit (0.0, 1000.0, manualDelay);
    else
        refuse ("the manual delay is not a number");

    // Read into a local layout first, so that a refused one leaves both bus arrays as they were.
    juce::AudioProcessor::BusesLayout layout;
    const auto layoutProblem = ChainBusLayoutReader::read (tree, layout);

    if (layoutProblem.isEmpty())
    {
        values.inputBuses = layout.inputBuses;
        values.outputBuses = layout.outputBuses;
    }
    else
    {
        refuse (layoutProblem);
    }

    const auto order = tree.getChildWithName ("ProcessorOrder");

    // A tree without this child leaves the present order alone; one with an empty child clears it.
    if (order.isValid())
    {
        processorOrder.clearQuick();

        for (const auto& plug : order)
            processorOrder.add ({ storedValues::readId (plug.getProperty ("id"), 0), plug.getProperty ("type", {}).toString() });
    }
}

// For a processor that is not a chain, release builds still take the common settings but leave the
// chain settings and order unchanged.
void ChainSettingsContainer::captureFrom (KsProcessorBase& processor)
{
    processorSettingsContainer::captureFrom (processor);
    auto* chain = dynamic_cast<ProcessorChain*> (&processor);
    jassert (chain != nullptr);

    if (chain == nullptr)
        return;

    chainSettings = chain->captureSettings();
    // An entry's index is the plug-in's place in the chain, which the recall later uses as the
    // target position.
    processorOrder.clearQuick();

    for (int i = 0; i < chain->getNumPlugins(); ++i)
    {
        auto* plugin = chain->getPlugin (i);
        processorOrder.add ({ plugin->getProcessorId(), plugin->getTypeIdString() });
    }
}

void ChainSettingsContainer::applyDelaySettings (ProcessorChain& chain, const ChainSettingsValues& values)
{
    // The delay and the group are in place before the mode switches to them.
    chain.setManualDelayMs (values.manualDelayMs);
    chain.setAdcGroup (values.adcGroup);
    chain.setDelayMode (values.delayMode);
}

// A processor that is not a chain gets just the common settings, here without an assertion. The
// plug-in order is not applied.
void ChainSettingsContainer::applyTo (KsProcessorBase& processor, bool restoreIdentity)
{
    processorSettingsContainer::applyTo (processor, restoreIdentity);
    auto* chain = dynamic_cast<ProcessorChain*> (&processor);

    if (chain == nullptr)
        return;

    chain->setColour (chainSettings.colour);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = chainSettings.inputBuses;
    layout.outputBuses = chainSettings.outputBuses;
    chain->changeBusesLayout (layout);

    applyDelaySettings (*chain, chainSettings);
    chain->setMuteAffectsInput (chainSettings.muteAffectsInput);
}

// Unlike applyTo, this sets neither the colour nor the bus layout itself. The filter can hold back
// the chain settings and the order separately.
void ChainSettingsContainer::recallFiltered (KsProcessorBase& processor, const GlobalSnapshotFilter& filter)
{
    using Keys = GlobalSnapshotFilter::Keys;
    auto* chain = dynamic_cast<ProcessorChain*> (&processor);
    jassert (chain != nullptr);

    if (chain == nullptr)
        return;

    if (! filter.isFiltered (Keys::chainSettings))
    {
        applyDelaySettings (*chain, chainSettings);
        chain->setMuteAffectsInput (chainSettings.muteAffectsInput);
    }

    // Plug-ins are matched by id, and a saved one that is no longer in the chain is skipped
    // without moving anything.
    if (! filter.isFiltered (Keys::chainOrder))
        for (int i = 0; i < processorOrder.size(); ++i)
            if (auto* plugin = chain->getPluginById (processorOrder.getReference (i).processorId))
                chain->movePlugin (i, plugin, false);

    // Plug-ins that came into the chain after the snapshot was taken.
    if (settings::getBool ("gsDoBypassWhenNoData", false))
    {
        for (int i = 0; i < chain->getNumPlugins(); ++i)
        {
            auto* plugin = chain->getPlugin (i);

            // With an empty saved order no plug-in is found, so this rule then bypasses and
            // disables the whole chain.
            if (! containsProcessor (plugin->getProcessorId()))
            {
                plugin->setBypassed (true, true);
                plugin->setProcessingEnabled (false, true);
            }
        }
    }

    applyFiltered (processor, filter, false);
}

// Compares ids alone; the stored type plays no part.
bool ChainSettingsContainer::containsProcessor (int id) const
{
    for (const auto& entry : processorOrder)
        if (entry.processorId == id)
            return true;

    return false;
}
