/*
 * Stores one plug-in's state chunk, program number and parameter values, and puts them back at
 * once or in small fade increments. Capturing or reading a value tree fills the same members that
 * recalling, fading and writing then use, so one of the two has to come first. A recall works from
 * coarse to fine: program, then chunk, then single parameters, since each stage can overwrite what
 * the previous one set. Processors that are not plug-in containers are left untouched by capture,
 * recall and fade.
 */
#include "processors/snapshots/PluginSnapshot.h"

#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginStateCheck.h"
#include "storage/AppSettings.h"
#include "storage/StoredValues.h"

#include <cmath>

PluginSnapshot::PluginSnapshot() = default;
PluginSnapshot::~PluginSnapshot() = default;

// Exact comparison of the type ids; recallState decides with isSamePluginType instead, so a false
// result here does not by itself block a recall.
void PluginSnapshot::checkType (KsProcessorBase& processor)
{
    typeMatches = pluginTypeId == processor.getTypeIdString();
}

void PluginSnapshot::capture (KsProcessorBase& processor, bool askConfirmation, bool notify)
{
    // Asked before anything is written, so a refusal leaves the earlier capture whole.
    if (askConfirmation && ! confirmUpdate())
        return;

    auto* container = dynamic_cast<PluginContainer*> (&processor);

    if (container == nullptr)
        return;

    pluginTypeId = container->getTypeIdString();
    ownerId = container->getProcessorId();
    typeMatches = true;
    updateTime = juce::Time::currentTimeMillis();

    chunk.reset();
    container->getStateInformation (chunk);

    const auto pluginParameters = container->getPluginParameters();
    parameters.resize (pluginParameters.size());

    for (int i = 0; i < pluginParameters.size(); ++i)
        parameters.set (i, pluginParameters[i]->getValue());

    // A plug-in without programs leaves loadedPreset at its previous value.
    if (container->getNumPrograms() > 0)
        loadedPreset = container->getCurrentProgram();

    if (notify)
        sendChangeMessage();

    hasParameters = true;
}

// A null filter, an index missing from it and an entry set to false all mean that the parameter
// takes part.
bool PluginSnapshot::isExcluded (const ParameterFilter* filter, int index)
{
    return filter != nullptr && filter->contains (index) && (*filter)[index];
}

void PluginSnapshot::recall (KsProcessorBase& processor, bool loadChunk, const ParameterFilter* filter)
{
    // Only this entry point honours isolation; a direct call of recallState reaches an isolated
    // processor too.
    if (processor.isIsolated())
        return;

    recallState (processor, loadChunk, filter);
}

void PluginSnapshot::recallState (KsProcessorBase& processor, bool loadChunk, const ParameterFilter* filter)
{
    auto* container = dynamic_cast<PluginContainer*> (&processor);

    if (container == nullptr)
        return;

    // With "forceSnapshots" on, which is the default, a snapshot of another plug-in type is
    // applied all the same.
    if (! isSamePluginType (pluginTypeId, container->getTypeIdString()) && ! settings::getBool ("forceSnapshots", true))
        return;

    const auto pluginParameters = container->getPluginParameters();
    juce::HashMap<int, float> kept;

    // The excluded parameters' present values are read before the program and the chunk are set,
    // as either can change every parameter. The last loop writes them back. Without a chunk
    // nothing disturbs them, so they are simply skipped.
    if (loadChunk)
    {
        for (int i = 0; i < pluginParameters.size(); ++i)
            if (isExcluded (filter, i))
                kept.set (i, pluginParameters[i]->getValue());

        // The unsigned comparison also rejects negative numbers: -1 becomes 4294967295, which is
        // below no program count.
        if ((juce::uint32) loadedPreset < (juce::uint32) container->getNumPrograms())
            container->setCurrentProgram (loadedPreset);

        // A state read for one format was checked for it; forced onto a plug-in
        // of another format it is checked again for that one.
        const auto format = container->getPluginDescription().pluginFormatName;
        const bool stateFits = format == PluginStateCheck::formatOfTypeId (pluginTypeId)
                               || PluginStateCheck::check (chunk, format).isEmpty();

        if (stateFits)
            container->setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    // Matches the stored values to the plug-in's present parameter count, so the loop below can
    // index both alike. This changes the snapshot itself: values past a smaller count are dropped,
    // added ones are 0.
    if (parameters.size() != pluginParameters.size())
    {
        const auto oldSize = parameters.size();
        parameters.resize (pluginParameters.size());

        for (int i = oldSize; i < parameters.size(); ++i)
            parameters.set (i, 0.0f);
    }

    if (! hasParameters)
        return;

    for (int i = 0; i < pluginParameters.size(); ++i)
    {
        if (isExcluded (filter, i))
        {
            if (loadChunk && kept.contains (i))
                pluginParameters[i]->setValue (kept[i]);
        }
        else
        {
            pluginParameters[i]->setValue (parameters[i]);
        }
    }
}

void PluginSnapshot::fadeStep (KsProcessorBase& processor, juce::Array<float> increments, const ParameterFilter* filter)
{
    auto* container = dynamic_cast<PluginContainer*> (&processor);

    if (container == nullptr)
        return;

    const auto pluginParameters = container->getPluginParameters();

    for (int i = 0; i < increments.size() && i < pluginParameters.size(); ++i)
    {
        if (isExcluded (filter, i))
            continue;

        auto* parameter = pluginParameters[i];
        const auto present = parameter->getValue();
        const auto target = i < parameters.size() ? parameters[i] : 0.0f;
        auto next = present + increments[i];

        // Stops at the target instead of overshooting. From 0.25 towards 0.5 in increments of 0.2,
        // the first step gives 0.45, the second would give 0.65 and is cut to 0.5; from then on
        // the parameter is held there, whatever the increment.
        if (present > target && next <= target)
            next = target;
        else if (present < target && next >= target)
            next = target;
        else if (present == target)
            next = present;

        if (next != present)
            parameter->setValue (next);
    }
}

double PluginSnapshot::getParameterValue (int index)
{
    return juce::isPositiveAndBelow (index, parameters.size()) ? (double) parameters[index] : 0.0;
}

juce::ValueTree PluginSnapshot::writeToValueTree()
{
    juce::ValueTree tree (treeType);
    tree.setProperty ("name", name, nullptr);
    tree.setProperty ("uId", (juce::int64) uId, nullptr);
    tree.setProperty ("updateTime", updateTime, nullptr);
    tree.setProperty ("pluginTypeId", pluginTypeId, nullptr);
    tree.setProperty ("loadedPreset", loadedPreset, nullptr);
    // Through unsigned 32 bits first, so that a negative id is stored as a positive number: -1 as
    // 4294967295.
    tree.setProperty ("SnapshotIdTag", (juce::int64) (juce::uint32) ownerId, nullptr);

    juce::ValueTree values ("parameters");

    // Without captured parameters the child is still added, but empty, which readFromValueTree
    // takes as hasParameters being false.
    if (hasParameters)
        for (int i = 0; i < parameters.size(); ++i)
            values.setProperty ("P" + juce::String (i), (double) parameters[i], nullptr);

    tree.appendChild (values, nullptr);
    tree.setProperty ("chunkData", chunk, nullptr);
    return tree;
}

void PluginSnapshot::readFromValueTree (const juce::ValueTree& tree, bool readUid)
{
    if (! tree.isValid() || ! tree.hasType (treeType))
        return;

    readProblem.clear();
    name = tree["name"].toString();
    updateTime = tree["updateTime"].toString().getLargeIntValue();
    pluginTypeId = tree["pluginTypeId"].toString();
    loadedPreset = storedValues::readInt (tree, "loadedPreset", 0);

    // A tree without a binary chunk (never written by the program) restores
    // no plug-in state of its own: the chunk is empty.
    chunk.reset();

    if (auto* data = tree["chunkData"].getBinaryData())
        chunk = *data;

    readProblem = PluginStateCheck::check (chunk, PluginStateCheck::formatOfTypeId (pluginTypeId));

    // A chunk that fails the check is dropped, yet the parameters are still read; readProblem
    // keeps the reason.
    if (readProblem.isNotEmpty())
        chunk.reset();

    const auto values = tree.getChildWithName ("parameters");

    if (values.isValid())
    {
        const auto count = values.getNumProperties();

        while (parameters.size() < count)
            parameters.add (0.0f);

        if (count > 0)
        {
            for (int i = 0; i < count; ++i)
            {
                // Looked up by name, so the order of the properties does not matter, and a missing
                // "P" number reads as 0.
                const auto value = (double) values.getProperty ("P" + juce::String (i), 0.0);

                // Normalised values: beyond 0..1 is clamped, a NaN would reach
                // the plug-in's parameter as it is.
                if (! std::isfinite (value) && readProblem.isEmpty())
                    readProblem = "the value of parameter " + juce::String (i) + " is not a number";

                // 1.7 becomes 1 and -0.2 becomes 0; NaN and both infinities become 0, and only the
                // first problem found is kept in readProblem.
                parameters.set (i, std::isfinite (value) ? (float) juce::jlimit (0.0, 1.0, value) : 0.0f);
            }
        }
        else
        {
            hasParameters = false;
        }
    }

    ownerId = storedValues::readId (tree.getProperty ("SnapshotIdTag"), 0);

    if (readUid)
        uId = (juce::uint32) storedValues::readId (tree.getProperty ("uId"), 0);
}

void PluginSnapshot::copyFrom (const PluginSnapshot& other, bool keepOwnUid)
{
    if (other.chunk.getSize() > 0)
        chunk = other.chunk;

    parameters = other.parameters;
    name = other.name;
    updateTime = other.updateTime;
    pluginTypeId = other.pluginTypeId;
    loadedPreset = other.loadedPreset;

    // Keeping the own uId lets this snapshot take over the other's content while remaining
    // distinguishable from it.
    if (! keepOwnUid)
        uId = other.uId;
}
