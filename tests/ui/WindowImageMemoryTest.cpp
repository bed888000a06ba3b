#include "support/SharedMemorySegments.h"
#include "support/UiTestHarness.h"

#include <unistd.h>

// A window draws through images in shared memory that the display server
// shares. Each must be the user's alone and marked for removal from the
// moment the server holds it: a program that is killed or crashes never runs
// the code that would give it back, and the system would keep it until it
// restarts.
namespace
{
    struct PaintedWindow : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkslategrey);
            ++paints;
        }

        int paints = 0;
    };
}

TEST (WindowImageMemory, EachWindowImageIsTheUsersOwnAndGoesWithTheLastToLetGo)
{
    KS_REQUIRE_DISPLAY();

    const auto before = sharedmemory::segmentsMadeBy (::getpid()).size();

    {
        // Two sizes: the image is made again when the window grows.
        PaintedWindow window;
        window.setBounds (40, 40, 320, 200);
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_TRUE (ui::pumpUntil ([&] { return window.paints > 0; }, 10000)) << "the window never painted";

        window.setSize (640, 400);
        const auto painted = window.paints;
        ASSERT_TRUE (ui::pumpUntil ([&] { return window.paints > painted; }, 10000)) << "the grown window never painted";

        const auto segments = sharedmemory::segmentsMadeBy (::getpid());
        ASSERT_GT (segments.size(), before) << "the window drew without shared memory";

        for (const auto& segment : segments)
        {
            SCOPED_TRACE ("segment " + std::to_string (segment.id) + " of " + std::to_string (segment.size) + " bytes");
            EXPECT_EQ (segment.rights(), 0600u);
            EXPECT_TRUE (segment.isMarkedForRemoval());
        }
    }

    // Closed, the window's images are gone once the server lets go of them.
    ASSERT_TRUE (ui::pumpUntil ([&] { return sharedmemory::segmentsMadeBy (::getpid()).size() <= before; }, 10000))
        << sharedmemory::segmentsMadeBy (::getpid()).size() << " segments left";
}
