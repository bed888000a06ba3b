/*
 * Shows an audio file's waveform under a strip of marker heads and converts between pixels and
 * seconds in both directions. loadCueFile() opens the file, takes its length and starts a timer;
 * each tick, like a resize, puts the markers where the cue's times say. A drag goes the other way:
 * the marker moves itself, markerMoved() turns its place into seconds for the cue, and the cue's
 * change message follows. Both directions rest on totalLength and waveformArea, so without a
 * loaded file or a width, conversions give 0.
 */
#include "ui/cues/pages/audio/AudioCueThumbnail.h"

#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioFileCheck.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

#include <cmath>

AudioCueThumbnail::MarkerHead::MarkerHead (AudioCueThumbnail& thumbnailOwner, const juce::String& iconName)
    : owner (thumbnailOwner), icon (Icons::create (iconName))
{
}

void AudioCueThumbnail::MarkerHead::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void AudioCueThumbnail::MarkerHead::mouseDrag (const juce::MouseEvent& e)
{
    // The null constrainer leaves the drag unbounded, vertically too; positionMarkers() later puts
    // the head back at y 0 and at the time the cue holds.
    dragger.dragComponent (this, e, nullptr);
    owner.markerMoved (*this);
}

void AudioCueThumbnail::MarkerHead::paint (juce::Graphics& g)
{
    const auto middle = getWidth() / 2;

    if (getHeight() > headSize)
    {
        const auto top = (float) headSize, bottom = (float) getHeight();
        g.setColour (UiColours::waveformBackground);
        g.drawVerticalLine (middle - 1, top, bottom);
        g.setColour (juce::Colours::white);
        g.drawVerticalLine (middle, top, bottom);
        g.setColour (juce::Colour (0xff696969));
        g.drawVerticalLine (middle + 1, top, bottom);
    }

    if (icon != nullptr)
        icon->drawWithin (g, { 0.0f, 0.0f, (float) headSize, (float) headSize }, juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
AudioCueThumbnail::AudioCueThumbnail (Cue* editedCue, DataModule* data)
    : cue (editedCue), dataModule (data), thumbnail (512, formats, data->getThumbnailCache())
{
    // An opaque component must cover its whole area itself, which the fillAll() at the start of
    // paint() does.
    setOpaque (true);
    // The thumbnail keeps a reference to formats, so formats has to stay declared before it in the
    // class.
    formats.registerBasicFormats();

    for (auto* marker : { &startMarker, &endMarker, &playMarker })
        addAndMakeVisible (marker);

    // The thumbnail sends change messages while its samples are being read in, and each repaint
    // shows the waveform as far as it has come.
    thumbnail.addChangeListener (this);
}

AudioCueThumbnail::~AudioCueThumbnail()
{
    stopTimer();
    thumbnail.removeChangeListener (this);
}

AudioCue* AudioCueThumbnail::getAudioCue() const
{
    // The weak reference gives null once the cue is deleted, and the cast gives null for that and
    // for a cue of another kind, so callers have a single test to make.
    return dynamic_cast<AudioCue*> (cue.get());
}

void AudioCueThumbnail::loadCueFile()
{
    if (cue == nullptr)
        return;

    auto* audioCue = getAudioCue();

    if (audioCue == nullptr)
    {
        stopTimer();
        return;
    }

    const auto path = audioCue->getAudioFileName();

    // Every change message of the cue (each step of a marker drag among
    // them) ends here; the file is opened again only when it is another one
    // or could not be shown before.
    if (path != shownFile || totalLength <= 0.0)
    {
        shownFile = path;
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());

        // The framework's own readers would believe any header and block on
        // a pipe; only a file that passed the checks reaches the cache thread.
        if (auto reader = AudioFileCheck::openReader (formats, file))
            thumbnail.setReader (reader.release(), file.hashCode64());
        else
            thumbnail.clear();

        // A cleared thumbnail has length 0, which makes the next call try the same path again.
        totalLength = thumbnail.getTotalLength();
        repaint();
    }

    // 50 ms means about 20 marker updates a second; the direct call below spares the markers the
    // wait for the first tick.
    startTimer (50);
    positionMarkers();
}

int AudioCueThumbnail::secondsToPixel (double seconds) const
{
    // The negated comparison refuses a NaN length as well as 0, so the division below has a
    // positive divisor.
    if (! (totalLength > 0.0) || ! std::isfinite (seconds))
        return 0;

    // With an area 400 pixels wide and a 10 second file, 2.5 seconds gives 400 / 10 * 2.5 = 100.
    // The result is not clamped to the area.
    return juce::roundToInt ((double) waveformArea.getWidth() / totalLength * seconds);
}

double AudioCueThumbnail::pixelToSeconds (double x) const
{
    // resized() puts the area at x 0, so the span equals its width and this undoes
    // secondsToPixel(): x 100 of 400 in a 10 second file is 2.5 seconds. An x left of 0 gives
    // negative seconds.
    const auto span = (double) (waveformArea.getX() + waveformArea.getWidth());

    if (span <= 0.0 || ! (totalLength > 0.0) || ! std::isfinite (x))
        return 0.0;

    return x / span * totalLength;
}

void AudioCueThumbnail::positionMarkers()
{
    auto* audioCue = getAudioCue();

    if (audioCue == nullptr)
        return;

    const auto hw = playMarker.getWidth() / 2;
    const auto height = waveformArea.getHeight() + headSize;
    const auto place = [&] (MarkerHead& marker, double seconds) {
        // The left edge lies half a head before the time's pixel, so that the line drawn down the
        // head's middle marks the time: with a 20 pixel head, pixel 100 gives x 90.
        marker.setBounds (secondsToPixel (seconds) + waveformArea.getX() - hw, 0, headSize, height);
    };

    place (playMarker, audioCue->getPlayerPositionSeconds());
    place (startMarker, audioCue->getInPoint());
    place (endMarker, audioCue->getEffectiveOutPoint());
}

void AudioCueThumbnail::markerMoved (MarkerHead& marker)
{
    if (auto* audioCue = getAudioCue())
    {
        // Takes back the half-head offset of positionMarkers(): x 90 plus 10 is pixel 100 again.
        const auto t = pixelToSeconds (marker.getX() + playMarker.getWidth() / 2);

        if (&marker == &playMarker)
        {
            audioCue->setPlayerPosition (t);
        }
        else
        {
            if (&marker == &startMarker)
                audioCue->setInPoint (t);
            else
                audioCue->setOutPoint (t);

            if (dataModule != nullptr)
                if (auto* project = dataModule->getProject())
                    project->setChanged();
        }

        // JUCE delivers change messages asynchronously and merges pending ones, so the listeners
        // run after this drag step has returned.
        audioCue->sendChangeMessage();
    }

    repaint();
}

void AudioCueThumbnail::resized()
{
    waveformArea = { 0, headSize, getWidth(), juce::jmax (0, getHeight() - headSize) };
    positionMarkers();
}

void AudioCueThumbnail::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void AudioCueThumbnail::timerCallback()
{
    positionMarkers();
}

void AudioCueThumbnail::mouseDown (const juce::MouseEvent& e)
{
    auto* audioCue = getAudioCue();

    if (audioCue != nullptr && audioCue->getPlayer() != nullptr)
        audioCue->setPlayerPosition (pixelToSeconds (e.getPosition().x));
}

void AudioCueThumbnail::paint (juce::Graphics& g)
{
    const auto ground = UiColours::dialogBackground;
    g.fillAll (ground.darker (0.5f));
    g.setColour (ground.brighter (0.4f));
    g.fillRect (0, 0, getWidth(), headSize);
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);

    if (totalLength > 0.0)
    {
        g.setColour (ground);

        for (int second = 0; second < totalLength; ++second)
            g.drawVerticalLine (juce::roundToInt (second * (waveformArea.getWidth() / totalLength)), 0.0f, (float) getHeight());
    }

    auto* audioCue = getAudioCue();

    if (audioCue == nullptr)
        return;

    g.setColour (UiColours::buttonOn);
    thumbnail.drawChannels (g, waveformArea, 0.0, totalLength, 1.0f);

    // Points that fall outside the area are pulled to its edges, which keeps both shaded widths
    // from going negative.
    const auto limit = [this] (int x) { return juce::jlimit (0, waveformArea.getWidth(), x); };
    const auto startX = limit (secondsToPixel (audioCue->getInPoint()) + waveformArea.getX());
    const auto endX = limit (secondsToPixel (audioCue->getEffectiveOutPoint()) + waveformArea.getX());

    g.setColour (UiColours::waveformBackground.withAlpha ((juce::uint8) 0xb2));
    // Drawn after the waveform so that it dims the parts outside the points: at 400 pixels and 10
    // seconds, an in point of 2 and an out point of 9 shade 0 to 80 and 360 to 400.
    g.fillRect (0, 0, startX, getHeight());
    g.fillRect (endX, 0, getWidth() - endX, getHeight());
}
