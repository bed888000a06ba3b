#include "support/UiTestHarness.h"
#include "support/ProcessThreads.h"

// Each native window has a repaint tick on the framework's timer thread. A
// hidden window must not tick at all, and a shown one with nothing to paint
// only slowly, or a program with a few tool windows wakes two threads many
// hundred times a second while nothing changes on screen.
namespace
{
    long timerThreadSwitches() { return processthreads::switchesOfThreadsNamed ("self", "JUCE Timer"); }

    // The timer thread's wake-ups per second while the message loop runs for
    // a second.
    long timerWakeUpsPerSecond()
    {
        const auto before = timerThreadSwitches();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        ui::pumpMessages (1000);
        return juce::roundToInt ((double) (timerThreadSwitches() - before) * 1000.0
                                 / (juce::Time::getMillisecondCounterHiRes() - start));
    }

    struct CountingWindow : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkslategrey);
            ++paints;
        }

        int paints = 0;
    };

    struct WindowTickFixture : public ::testing::Test
    {
        // Enough windows that a tick of 100 Hz each is plain beside what the
        // timer thread otherwise does.
        static constexpr int count = 12;
        // Fewer than one slow tick each (they share wake-ups); at 100 Hz each
        // the timer thread wakes more than twice as often.
        static constexpr long fewWakeUps = count * 10;

        void SetUp() override
        {
            KS_REQUIRE_DISPLAY();

            for (int i = 0; i < count; ++i)
            {
                auto& window = *windows.add (new CountingWindow());
                window.setBounds (20 + 30 * i, 20 + 20 * i, 200, 120);
                window.addToDesktop (0);

                // Ticks a little apart, as windows opened over time have them,
                // rather than all due at once.
                ui::pumpMessages (1);
            }
        }

        void showAll (bool shown)
        {
            for (auto* window : windows)
                window->setVisible (shown);
        }

        juce::OwnedArray<CountingWindow> windows;
    };
}

TEST_F (WindowTickFixture, HiddenWindowsDoNotTick)
{
    // Never shown, and shown once then hidden again.
    EXPECT_LT (timerWakeUpsPerSecond(), fewWakeUps) << "windows on the desktop, never shown";

    showAll (true);
    ASSERT_TRUE (ui::pumpUntil ([this] { return windows.getLast()->paints > 0; }, 10000)) << "a shown window never painted";
    showAll (false);
    ui::pumpMessages (100);
    EXPECT_LT (timerWakeUpsPerSecond(), fewWakeUps) << "windows hidden after being shown";

    // Shown again, a window paints what was asked of it while it was hidden.
    auto& window = *windows.getFirst();
    const auto paintsBefore = window.paints;
    window.repaint();
    window.setVisible (true);
    EXPECT_TRUE (ui::pumpUntil ([&] { return window.paints > paintsBefore; }, 10000)) << "a window shown again did not paint";
}

TEST_F (WindowTickFixture, ShownWindowsWithNothingToPaintTickSlowlyAndStillRepaint)
{
    showAll (true);
    ASSERT_TRUE (ui::pumpUntil ([this] { return windows.getLast()->paints > 0; }, 10000)) << "a shown window never painted";

    // Some seconds after their last paint the windows have nothing left to
    // paint or keep, and their ticks slow down.
    long wakeUps = 0;
    EXPECT_TRUE (ui::pumpUntil ([&] { return (wakeUps = timerWakeUpsPerSecond()) < fewWakeUps; }, 20000))
        << "the timer thread still woke " << wakeUps << " times a second";

    // An idle window still paints what is asked of it, and a display-refresh
    // listener added to it is called.
    auto& window = *windows.getFirst();
    const auto paintsBefore = window.paints;
    window.repaint();
    EXPECT_TRUE (ui::pumpUntil ([&] { return window.paints > paintsBefore; }, 10000)) << "an idle window did not repaint";

    int refreshes = 0;
    juce::VBlankAttachment attachment (&window, [&refreshes] { ++refreshes; });
    EXPECT_TRUE (ui::pumpUntil ([&] { return refreshes >= 5; }, 10000)) << "a display-refresh listener was not called";
}
