#include "AudioCuePagesRig.h"
#include "support/ChangeCount.h"
#include "support/HangWatchdog.h"
#include "ui/cues/pages/audio/AudioCueThumbnail.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
struct AudioCueThumbnailTest : public AudioCuePagesRig
{
    // The waveform at the size the source page gives it, its file read.
    std::unique_ptr<AudioCueThumbnail> show (Cue* cue)
    {
        auto thumbnail = std::make_unique<AudioCueThumbnail> (cue, data.get());
        thumbnail->setBounds (4, 59, 592, 341);
        thumbnail->loadCueFile();
        EXPECT_TRUE (ui::pumpUntil ([&] { return thumbnail->getThumbnail().isFullyLoaded() || thumbnail->getTotalLength() <= 0.0; }, 20000));
        return thumbnail;
    }

    // What a drag leaves behind: the head where the pointer put it, then the
    // owner told.
    static void dragTo (AudioCueThumbnail& thumbnail, AudioCueThumbnail::MarkerHead& marker, double seconds)
    {
        const auto width = thumbnail.getWaveformArea().getWidth();
        marker.setTopLeftPosition (juce::roundToInt (seconds / thumbnail.getTotalLength() * width) - marker.getWidth() / 2, 7);
        thumbnail.markerMoved (marker);
    }

    static int centreOf (const juce::Component& marker) { return marker.getX() + marker.getWidth() / 2; }
};
} // namespace

TEST_F (AudioCueThumbnailTest, PaintsSecondLinesTheWaveformAndShadesOutsideThePoints)
{
    auto* cue = addAudio (sine ("two-and-a-half.wav", 2.5));
    cue->setInPoint (0.5);
    cue->setOutPoint (2.2);
    const auto thumbnail = show (cue);
    ASSERT_NEAR (thumbnail->getTotalLength(), 2.5, 1e-6);

    const auto image = ui::paintComponent (*thumbnail);
    ui::saveImage (image, "cue-page-audio-thumbnail.png");

    const juce::Colour strip (0xff737373), line (0xff3b3b3b), wave (0xff379bc0);
    EXPECT_TRUE (ui::pixelIs (image, 300, 10, strip));
    EXPECT_TRUE (ui::pixelIs (image, 300, 0, juce::Colour (0xff808080))) << "outline";
    EXPECT_TRUE (ui::pixelIs (image, 300, 340, juce::Colour (0xff808080)));

    // Lines at 0, 1 and 2 s (x 0, 237, 474); the head strip shows them
    // between the markers, of which the play marker covers x 0.
    EXPECT_TRUE (ui::pixelIs (image, 237, 10, line));
    EXPECT_TRUE (ui::pixelIs (image, 474, 10, line));
    EXPECT_EQ (ui::countInRow (image, 10, 20, 108, line) + ui::countInRow (image, 10, 128, 511, line)
                   + ui::countInRow (image, 10, 531, 592, line),
               2)
        << "no line for 3 s and none between the seconds";

    // The sine at half scale fills the middle half of the area; the lines
    // show above and below it.
    const auto middle = 20 + thumbnail->getWaveformArea().getHeight() / 2;
    EXPECT_TRUE (ui::pixelIs (image, 300, middle, wave));
    EXPECT_TRUE (ui::pixelIs (image, 300, 40, juce::Colour (0xff272727)));
    EXPECT_TRUE (ui::pixelIs (image, 237, 40, line));

    // Outside the points: black at alpha 0xb2 over the waveform and the
    // ground alike.
    const auto shaded = [] (juce::Colour c) { return c.interpolatedWith (juce::Colours::black, 0xb2 / 255.0f); };
    EXPECT_TRUE (ui::pixelIs (image, 60, middle, shaded (wave), 3));
    EXPECT_TRUE (ui::pixelIs (image, 560, middle, shaded (wave), 3));
    EXPECT_TRUE (ui::pixelIs (image, 60, 10, shaded (strip), 3));
}

TEST_F (AudioCueThumbnailTest, MarkersAreTwentyWideAndSitWhereTheCueSays)
{
    auto* cue = addStored (sine ("markers.wav", 2.5));
    cue->setInPoint (1.0);
    const auto thumbnail = show (cue);
    const auto height = thumbnail->getWaveformArea().getHeight() + 20;

    const struct
    {
        AudioCueThumbnail::MarkerHead& marker;
        int centre;
    } cases[] = {
        { thumbnail->getStartMarker(), 237 },
        { thumbnail->getEndMarker(), 592 }, // a stored out point of 0 is the file's end
        { thumbnail->getPlayMarker(), 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.marker.getBounds(), juce::Rectangle<int> (c.centre - 10, 0, 20, height));
        EXPECT_TRUE (c.marker.isVisible());
    }

    // With no file, a file that cannot be read or a pipe, every marker sits
    // on x 0 and no second line is drawn.
    const auto damaged = folder.getChildFile ("damaged.wav");
    damaged.replaceWithText ("RIFF not really");
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // A sound file whose data chunk then claims 2 GB: the framework's reader
    // would believe it and draw hours of nothing.
    const auto lying = sine ("lying.wav", 0.5);
    juce::MemoryBlock bytes;
    lying.loadFileAsData (bytes);
    const std::string head (static_cast<const char*> (bytes.getData()), 100);
    const auto chunk = head.find ("data");
    ASSERT_NE (chunk, std::string::npos);
    const juce::uint8 claimed[] = { 0xf0, 0xff, 0xff, 0x7f };
    std::memcpy (static_cast<char*> (bytes.getData()) + chunk + 4, claimed, 4);
    lying.replaceWithData (bytes.getData(), bytes.getSize());

    for (const auto& path : { juce::String(), damaged.getFullPathName(), pipe.getFullPathName(), lying.getFullPathName(),
                              folder.getChildFile ("gone.wav").getFullPathName() })
    {
        SCOPED_TRACE (path);
        HangWatchdog watchdog ("showing " + path.toStdString());
        AudioCue empty;
        empty.setAudioFile (*data, path);
        const auto blank = show (&empty);
        EXPECT_EQ (blank->getTotalLength(), 0.0);

        for (auto* marker : { &blank->getStartMarker(), &blank->getEndMarker(), &blank->getPlayMarker() })
        {
            EXPECT_EQ (centreOf (*marker), 0);
            dragTo (*blank, *marker, 1.0);
        }

        EXPECT_EQ (empty.getInPoint(), 0.0) << "every drag reads as t = 0";
        blank->positionMarkers();
        EXPECT_EQ (centreOf (blank->getEndMarker()), 0);
        EXPECT_EQ (ui::countInRow (ui::paintComponent (*blank), 10, 11, 592, juce::Colour (0xff3b3b3b)), 0);
    }

    // No width: no NaN reaches a marker or a point.
    thumbnail->setSize (0, 0);
    EXPECT_EQ (thumbnail->pixelToSeconds (100), 0.0);
    dragTo (*thumbnail, thumbnail->getStartMarker(), 2.0);
    EXPECT_EQ (cue->getInPoint(), 0.0);
}

// The start marker stops at 0 and at the out point, the end marker at the in
// point and at the file's end, with no player loaded (a stored out point of 0
// standing for the file's end) and with one.
TEST_F (AudioCueThumbnailTest, DraggedMarkersStopAtTheirBounds)
{
    enum Marker { start, end };
    const struct
    {
        Marker marker;
        double to, in, out;
    } drags[] = {
        { start, 1.0, 1.0, 2.5 }, { start, -0.5, 0.0, 2.5 }, { start, 3.0, 2.5, 2.5 }, { start, 1.0, 1.0, 2.5 },
        { end, 0.5, 1.0, 1.0 },   { end, 2.0, 1.0, 2.0 },    { end, 9.0, 1.0, 2.5 },   { start, 2.4, 2.4, 2.5 },
    };

    for (const bool withPlayer : { false, true })
    {
        SCOPED_TRACE (withPlayer ? "player loaded" : "no player");
        auto* cue = addStored (sine ("drag" + juce::String ((int) withPlayer) + ".wav", 2.5));
        ASSERT_EQ (cue->getOutPoint(), 0.0);

        if (withPlayer)
        {
            ASSERT_TRUE (engine().assignPlayer (cue));
        }

        const auto thumbnail = show (cue);
        ChangeCount changes (*cue);

        for (const auto& d : drags)
        {
            SCOPED_TRACE ((d.marker == start ? "start to " : "end to ") + juce::String (d.to).toStdString());
            dragTo (*thumbnail, d.marker == start ? thumbnail->getStartMarker() : thumbnail->getEndMarker(), d.to);
            EXPECT_NEAR (cue->getInPoint(), d.in, 0.005);
            EXPECT_NEAR (cue->getEffectiveOutPoint(), d.out, 0.005);

            thumbnail->timerCallback();
            const auto& moved = d.marker == start ? thumbnail->getStartMarker() : thumbnail->getEndMarker();
            EXPECT_EQ (moved.getY(), 0) << "back on its strip at the next tick";
            EXPECT_EQ (centreOf (moved), thumbnail->secondsToPixel (d.marker == start ? d.in : d.out));
        }

        EXPECT_GT (changes.take(), 0);
        EXPECT_TRUE (projectChanged());
    }
}

TEST_F (AudioCueThumbnailTest, AClickMovesThePlayerOnlyWhenThereIsOne)
{
    auto* cue = addAudio (sine ("click.wav", 2.5));
    const auto thumbnail = show (cue);
    const auto clickAt = [&] (int x) {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, 100.0f }, {}, juce::MouseInputSource::defaultPressure,
                                  0.0f, 0.0f, 0.0f, 0.0f, thumbnail.get(), thumbnail.get(), juce::Time::getCurrentTime(), { (float) x, 100.0f },
                                  juce::Time::getCurrentTime(), 1, false);
        thumbnail->mouseDown (e);
    };

    clickAt (296);
    EXPECT_EQ (cue->getPlayer(), nullptr);
    EXPECT_EQ (cue->getPlayerPositionSeconds(), 0.0);

    ASSERT_TRUE (engine().assignPlayer (cue));
    clickAt (296);
    EXPECT_NEAR (cue->getPlayerPositionSeconds(), 1.25, 0.001);
    thumbnail->timerCallback();
    EXPECT_EQ (centreOf (thumbnail->getPlayMarker()), 296);

    dragTo (*thumbnail, thumbnail->getPlayMarker(), 2.0);
    EXPECT_NEAR (cue->getPlayerPositionSeconds(), 2.0, 0.005);
}

// The start marker's head dragged with the real pointer in a window: the
// framework's own drag moves the head, the cue takes the point, and the head
// settles where the point is.
TEST_F (AudioCueThumbnailTest, AStartMarkerDraggedWithThePointerMovesTheInPoint)
{
    KS_REQUIRE_DISPLAY();
    auto* cue = addAudio (sine ("pointer.wav", 2.5));
    cue->setInPoint (0.5); // clear of the play marker at 0
    const auto thumbnail = show (cue);
    ui::TestWindow window (*thumbnail);
    auto& marker = thumbnail->getStartMarker();

    const auto from = marker.localPointToGlobal (juce::Point<int> (10, 10));
    ui::dragWithPointer (from, from + juce::Point<int> (119, 0));
    EXPECT_TRUE (ui::pumpUntil ([&] { return std::abs (cue->getInPoint() - 1.0) < 0.01; })) << cue->getInPoint();
    EXPECT_TRUE (ui::pumpUntil ([&] { return marker.getY() == 0 && centreOf (marker) == thumbnail->secondsToPixel (cue->getInPoint()); }));
}
