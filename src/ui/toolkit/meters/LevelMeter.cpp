/*
 * Turns polled levels into columns that jump up at once and sink slowly. A new source or channel
 * count resizes the per-channel arrays and leads through resized to two prepared images: the empty
 * background and one fully lit column. Each refresh updates the shown levels and repaints when a
 * column's top has moved; painting then copies the lower part of the lit column over the
 * background for each channel.
 */
#include "ui/toolkit/meters/LevelMeter.h"

#include "ui/toolkit/meters/MeterUpdater.h"
#include "ui/toolkit/looks/UiColours.h"

#include <cmath>

namespace
{
// Four refreshes bring a full level down to about half, as 0.85 to the fourth power is 0.52.
constexpr float decayPerRefresh = 0.85f;
// Decay by a factor never reaches zero in practice, so a level below this floor snaps to 0. At the
// floor itself two of 18 segments are still lit (0.1 * 18 = 1.8).
constexpr float silenceFloor = 0.0001f;
constexpr double clipThreshold = 0.98;

// Lines and outlines are the fill colour at 5/7 of its brightness.
juce::Colour darkened (juce::Colour c)
{
    constexpr float f = 5.0f / 7.0f;
    return juce::Colour ((juce::uint8) (c.getRed() * f), (juce::uint8) (c.getGreen() * f),
                         (juce::uint8) (c.getBlue() * f), c.getAlpha());
}
}

LevelMeter::LevelMeter (bool isInputSide)
    : inputSide (isInputSide),
      barColour (isInputSide ? UiColours::input : UiColours::output)
{
    if (auto* updater = MeterUpdater::getInstance())
        updater->registerMeter (this);

    setOpaque (true);
}

LevelMeter::~LevelMeter()
{
    if (auto* updater = MeterUpdater::getInstance())
        updater->unregisterMeter (this);

    if (auto* s = source.get())
        s->removeChangeListener (this);

    // Weak references to this meter turn null here, before its members and base classes are torn
    // down.
    masterReference.clear();
}

void LevelMeter::setNumSegments (int count)
{
    segments = juce::jmax (1, count);
}

void LevelMeter::setSource (MeterSource* newSource)
{
    if (auto* old = source.get())
        old->removeChangeListener (this);

    source = newSource;

    if (newSource != nullptr)
    {
        newSource->addChangeListener (this);
        newSource->markShown();
    }

    updateChannelCount();
}

void LevelMeter::updateChannelCount()
{
    auto* s = source.get();

    if (s == nullptr)
    {
        setVisible (false);
        return;
    }

    const auto n = s->getNumChannels (inputSide);
    shownLevels.resize (n);
    segmentTops.resize (n);
    clipFlags.resize (n);
    setVisible (n > 0);
    // The bounds may be unchanged, but the column width depends on the channel count, so the
    // layout is redone by hand.
    resized();
}

void LevelMeter::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateChannelCount();
}

void LevelMeter::updateFromSource()
{
    auto* s = source.get();

    if (s == nullptr)
        return;

    bool changed = false;
    const auto n = juce::jmin (shownLevels.size(), maxChannels);

    for (int i = 0; i < n; ++i)
    {
        auto& shown = shownLevels.getReference (i);
        // A rise shows at once, a fall by at most 15% per refresh: from 1.0, with a new level of
        // 0.5, the column goes to 0.85.
        shown = juce::jmax (shown * decayPerRefresh, s->getLevel (i, inputSide));

        if (shown > 0.0f && shown < silenceFloor)
            shown = 0.0f;

        if ((double) shown > clipThreshold)
        {
            clipFlags.set (i, true);
            // The cap lets an overload start its fall from 1.0, so a level of 4.0 sinks no later
            // than a full one.
            shown = juce::jmin (shown, 1.0f);
        }

        const auto y = levelToY (shown);

        if (y != segmentTops[i])
        {
            segmentTops.set (i, y);
            changed = true;
        }
    }

    if (changed)
        repaint();
}

int LevelMeter::levelToY (float level) const
{
    // The fourth root lights low levels early: -80 dB already shows.
    const auto k = std::round (std::sqrt (std::sqrt ((double) juce::jmin (level, 1.0f))) * segments);
    // With a height of 180 and 18 segments of 10 px, level 0.1 has the fourth root 0.56, so 10
    // segments light and y is 80.
    const auto y = (int) ((double) height - k * segmentHeight);
    return juce::jmax (0, y);
}

void LevelMeter::clearClipMarks()
{
    clipFlags.fill (false);
    repaint();
}

void LevelMeter::mouseUp (const juce::MouseEvent&)
{
    clearClipMarks();
}

juce::Rectangle<int> LevelMeter::getLeftOutMarkArea() const
{
    if (getNumLeftOutChannels() == 0)
        return {};

    return getLocalBounds().removeFromBottom (leftOutMarkHeight);
}

void LevelMeter::resized()
{
    width = getWidth();
    // The height must be set first, as the segment height and both images follow from it. Segments
    // are whole pixels: 185 px over 18 segments gives 10 each and leaves 5 px above a full column.
    height = juce::jmax (0, getHeight() - getLeftOutMarkArea().getHeight());
    const auto n = juce::jmin (shownLevels.size(), maxChannels);
    channelWidth = juce::jmax (2.0f, (float) width / (float) juce::jmax (1, n));
    segmentHeight = (float) juce::jmax (1, height / segments);
    rebuildImages();
}

void LevelMeter::rebuildImages()
{
    const auto columnWidth = (int) channelWidth;

    if (columnWidth == 0 || height == 0 || width == 0)
        return;

    backgroundImage = juce::Image (juce::Image::RGB, width, height, false);
    {
        juce::Graphics g (backgroundImage);
        g.fillAll (backgroundColour);
        g.setColour (darkened (backgroundColour));

        for (int y = 0; y < height; y += (int) segmentHeight)
            g.fillRect (0, y, width, 1);
    }

    litImage = juce::Image (juce::Image::RGB, columnWidth, height, true);
    {
        juce::Graphics g (litImage);
        g.setColour (barColour);
        g.fillRect (1, 1, columnWidth - 2, height - 2);
        g.setColour (UiColours::attention);
        // This block shows only in a full column: at height 180 with 18 segments, painting starts
        // at row 2 when full but at row 12 one segment lower, just past these 11 px.
        g.fillRect (0, 0, columnWidth, (int) segmentHeight + 1);
    }
}

void LevelMeter::paint (juce::Graphics& g)
{
    if (const auto markArea = getLeftOutMarkArea(); ! markArea.isEmpty())
    {
        // Channels past the sixteenth never vanish without a sign.
        g.setColour (backgroundColour);
        g.fillRect (markArea);
        g.setColour (UiColours::white);
        g.setFont ((float) leftOutMarkHeight - 2.0f);
        g.drawFittedText ("+" + juce::String (getNumLeftOutChannels()), markArea.reduced (1, 0),
                          juce::Justification::centred, 1, 0.5f);
    }

    if (backgroundImage.isNull() || litImage.isNull())
    {
        g.setColour (backgroundColour);
        g.fillRect (0, 0, width, height);
        return;
    }

    if (! g.getClipBounds().isEmpty())
        g.drawImageAt (backgroundImage, 0, 0);

    const auto clipMarkHeight = (int) (segmentHeight + 1.0f);

    for (int i = 0; i < juce::jmin (shownLevels.size(), maxChannels); ++i)
    {
        const auto top = juce::jmin (levelToY (juce::jmin (shownLevels[i], 1.0f)) + 2, height - 1);
        const auto x = (int) ((float) i * channelWidth);
        const auto w = (int) channelWidth;

        // Source and target rows are the same, so a level uncovers more or less of a still picture
        // and never stretches it.
        if (g.clipRegionIntersects ({ x, top, w, height - top }))
            g.drawImage (litImage, x, top, w, height - top, 0, top, w, height - top);

        if (clipFlags[i])
        {
            const juce::Rectangle<int> mark (x, 0, w, clipMarkHeight);
            g.setColour (UiColours::attention);
            g.fillRect (mark);
            g.setColour (darkened (UiColours::attention));
            g.drawRect (mark, 1);
        }
    }
}
