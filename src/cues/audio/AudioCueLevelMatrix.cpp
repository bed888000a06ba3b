#include "cues/audio/AudioCueLevelMatrix.h"

#include "storage/StoredValues.h"

#include <cmath>
#include <limits>


AudioCueLevelMatrix::AudioCueLevelMatrix()
{
    for (auto& level : levels)
        level.store (1.0f);
}

void AudioCueLevelMatrix::setMasterLevel (double value)
{
    masterLevel.store (value);
    sendChangeMessage();
}

float AudioCueLevelMatrix::getLevel (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numLevels.load()) ? levels[(size_t) index].load() : 0.0f;
}

void AudioCueLevelMatrix::setLevel (int index, double value, bool notify)
{
    if (index < 0)
        return;

    const auto count = numLevels.load();

    if (index >= count)
    {
        if (count >= maxNumLevels)
            return;

        // Written before the count grows, so the audio thread never reads the
        // new level before its value.
        levels[(size_t) count].store ((float) value);
        numLevels.store (count + 1);
    }
    else
    {
        levels[(size_t) index].store ((float) value);
    }

    if (notify)
        sendChangeMessage();
}

void AudioCueLevelMatrix::resetLevels()
{
    masterLevel.store (1.0);

    for (auto& level : levels)
        level.store (1.0f);
}

float AudioCueLevelMatrix::getGain (int index) const noexcept
{
    return (float) (masterLevel.load() * getLevel (index));
}

float AudioCueLevelMatrix::getBlendedGain (int index, float x, const AudioCueLevelMatrix* other) const noexcept
{
    if (other == nullptr)
        return getGain (index);

    return other->getGain (index) * x + getGain (index) * (1.0f - x);
}

void AudioCueLevelMatrix::interpolateTowards (const AudioCueLevelMatrix& other, float x)
{
    masterLevel.store ((double) (float) (x * other.getMasterLevel()) + (double) (float) ((1.0f - x) * getMasterLevel()));

    for (int i = 0; i < getNumLevels(); ++i)
        levels[(size_t) i].store (other.getLevel (i) * x + (1.0f - x) * getLevel (i));
}

void AudioCueLevelMatrix::copyFrom (const AudioCueLevelMatrix* other)
{
    if (other == nullptr)
        return;

    // Levels the other matrix lacks keep their values; the count stays.
    masterLevel.store (other->getMasterLevel());

    for (int i = 0; i < juce::jmin (getNumLevels(), other->getNumLevels()); ++i)
        levels[(size_t) i].store (other->getLevel (i));

    sendChangeMessage();
}

void AudioCueLevelMatrix::saveState (juce::ValueTree& tree) const
{
    tree.setProperty ("MasterLevel", getMasterLevel(), nullptr);

    for (int i = 0; i < getNumLevels(); ++i)
        tree.setProperty ("ChMaster" + juce::String (i), (double) getLevel (i), nullptr);
}

namespace
{
    // A damaged value (not a number, infinite as a gain) keeps the current
    // one, as a missing one does; a number beyond the faders' range is
    // limited to it. Either would otherwise reach every output it feeds.
    double readLevel (const juce::ValueTree& tree, const juce::Identifier& key, double current)
    {
        double value = 0.0;

        if (! storedValues::readNumber (tree.getProperty (key), value)
            || std::abs (value) > (double) std::numeric_limits<float>::max())
            return current;

        return juce::jlimit (AudioCueLevelMatrix::minLevel, AudioCueLevelMatrix::maxLevel, value);
    }
}

void AudioCueLevelMatrix::loadState (juce::ValueTree tree)
{
    masterLevel.store (readLevel (tree, "MasterLevel", getMasterLevel()));

    for (int i = 0; i < getNumLevels(); ++i)
        levels[(size_t) i].store ((float) readLevel (tree, "ChMaster" + juce::String (i), getLevel (i)));
}
