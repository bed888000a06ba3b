/*
 * Checks the about box from its parts up to the live dialog. Plain values come first: the memory
 * rounding, the version line's text and the build date. Then a box painted into an image off
 * screen is compared with a table of names and bounds. Last, the box is opened through the main
 * window's menu handler and clicked shut on the real screen. The screen test reuses the painted
 * test's pixel positions, shifted by the box's place on screen, so a layout change must be made in
 * both.
 */
#include "app/crash/AboutBox.h"
#include "app/main/ApplicationLooks.h"
#include "app/main/BuildDate.h"
#include "app/main/UiComponent.h"
#include "AppWindowRig.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

#include <regex>

// The about box: its version line, its parts, and the "About" dialog on the
// real screen, closed with "Ok".
TEST (AboutBox, CountsMemoryInWholeGigabytesAsSold)
{
    // The pairs straddle the steps: 15999 gives 16 but 15998 gives 15, and 999 gives 1 but 998
    // gives 0. Dividing by 1024 would turn 15999 into 15 and fail here.
    const std::pair<int, int> cases[] = { { 16384, 16 }, { 16383, 16 }, { 15999, 16 }, { 15998, 15 }, { 999, 1 }, { 998, 0 } };

    for (const auto& [mebibytes, gigabytes] : cases)
        EXPECT_EQ (AboutBox::toGigabytes (mebibytes), gigabytes) << mebibytes << " MiB";

    EXPECT_EQ (AboutBox::makeVersionLine ("2022.2.2", "5 May 2023", 8, 16384),
               "2022.2.2 - 64 bit Compiled 5 May 2023 - 8 Cores, 16GB Ram");
}

// The build writes the date each time: a day of this build, not the day some
// cache entry was compiled.
TEST (AboutBox, TheBuildDateIsTheDayOfThisBuild)
{
    const auto date = getBuildDate().toStdString();
    // Stops the test on a mismatch, because the code below takes the three space-separated parts
    // by index.
    ASSERT_TRUE (std::regex_match (date, std::regex ("[1-9][0-9]? (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4}"))) << date;
    EXPECT_EQ (getBuildYear(), getBuildDate().fromLastOccurrenceOf (" ", false, false));

    // The list's order matters: juce::Time counts months from 0, so "5 May 2023" gives parts 5,
    // May and 2023, and May's index 4 is the month passed on.
    const auto months = juce::StringArray::fromTokens ("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", false);
    const auto parts = juce::StringArray::fromTokens (getBuildDate(), false);
    const juce::Time built (parts[2].getIntValue(), months.indexOf (parts[1]), parts[0].getIntValue(), 0, 0);
    const auto age = juce::Time::getCurrentTime() - built;
    // The date is read as local midnight. Up to a day ahead is accepted, as when it was written in
    // a time zone ahead of this one.
    EXPECT_GE (age.inDays(), -1.0);
    EXPECT_LT (age.inDays(), 31.0) << "the build date is older than the build";
}

namespace
{
// Searches direct children only and returns the first match, still owned by the box, or null.
juce::Component* findPart (juce::Component& box, const juce::String& name)
{
    for (auto* child : box.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}
} // namespace

TEST (AboutBox, ShowsItsPartsReadablyInTheirPlaces)
{
    // Declared before the box, so it is destroyed after it.
    ApplicationLooks looks;
    AboutBox box;
    ASSERT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 600, 320));

    struct Part
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };

    // The credits end at y 120 and the trademarks start at 110, so their bounds share ten rows.
    const Part parts[] = { { "labelAppName", { 16, 14, 568, 24 } },
                           { "labelVersion", { 18, 38, 566, 24 } },
                           { "labelCredits", { 16, 64, 440, 56 } },
                           { "labelTrademarks", { 16, 110, 568, 40 } },
                           { "btnOk", { 448, 280, 140, 28 } } };

    const auto image = ui::paintComponent (box);
    const juce::Colour background (0xff383838);
    // Below the last label, which ends at y 150, and left of the button at x 448, so only
    // background shows here.
    EXPECT_TRUE (ui::pixelIs (image, 300, 250, background));
    EXPECT_TRUE (ui::pixelIs (image, 452, 284, juce::Colour (0xff8fe954)));

    for (const auto& part : parts)
    {
        SCOPED_TRACE (part.name);
        auto* child = findPart (box, part.name);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getBounds(), part.bounds);

        // The button is no label and skips these checks; its contrast is measured against its own
        // green after the loop.
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_TRUE (ui::labelTextFits (*label));
            EXPECT_GE (ui::strongestContrast (image, label->getBounds(), background), 4.5);
            EXPECT_FALSE (label->isEditable());
        }
    }

    auto* name = dynamic_cast<juce::Label*> (findPart (box, "labelAppName"));
    auto* version = dynamic_cast<juce::Label*> (findPart (box, "labelVersion"));
    ASSERT_TRUE (name != nullptr && version != nullptr);
    EXPECT_EQ (name->getText(), "Kestrum :" + juce::String (JUCE_APPLICATION_VERSION_STRING));
    EXPECT_EQ (version->getText(), AboutBox::makeVersionLine (JUCE_APPLICATION_VERSION_STRING, getBuildDate(),
                                                              juce::SystemStats::getNumCpus(),
                                                              juce::SystemStats::getMemorySizeInMegabytes()));

    // The button's black text on its green.
    EXPECT_GE (ui::strongestContrast (image, { 448, 280, 140, 28 }, juce::Colour (0xff8fe954)), 4.5);
    ui::saveImage (image, "about-box.png");
}

// Help "About" in the main window opens the box in its dialog, on screen,
// and "Ok" clicked there closes it.
TEST (AboutBox, HelpAboutOpensItAndOkClosesIt)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;

    const auto help = rig.ui().getMenuForIndex (5, "Help");
    // The iterator refers to the menu it walks, so the menu is kept in a local; next() must
    // succeed before getItem() is read.
    juce::PopupMenu::MenuItemIterator items (help);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, (int) UiComponent::aboutItem);
    EXPECT_TRUE (items.getItem().isEnabled);

    rig.ui().menuItemSelected (UiComponent::aboutItem, 5);
    ASSERT_TRUE (ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));

    auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "About");
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());

    auto* box = dynamic_cast<AboutBox*> (dialog->getContentComponent());
    ASSERT_NE (box, nullptr);
    // Built at 600 × 320; without a window manager the native frame the
    // framework leaves room for never comes, and the box takes that room too.
    EXPECT_GE (box->getWidth(), 600);
    EXPECT_GE (box->getHeight(), 320);

    ui::pumpMessages (400);
    // Read after the messages have run, so that it is the position the window has settled at.
    const auto origin = box->getScreenPosition();
    const auto screen = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("about.png"),
                                                   [&] (const juce::Image& shot)
                                                   { return bool (ui::pixelIs (shot, origin.x + 300, origin.y + 250, juce::Colour (0xff383838))); });
    ASSERT_TRUE (screen.isValid());
    EXPECT_TRUE (ui::pixelIs (screen, origin.x + 300, origin.y + 250, juce::Colour (0xff383838)));
    EXPECT_TRUE (ui::pixelIs (screen, origin.x + 452, origin.y + 284, juce::Colour (0xff8fe954)));

    // Turns null when the dialog is deleted; the plain pointers to dialog and box must not be used
    // after the click.
    juce::Component::SafePointer<juce::DialogWindow> watch (dialog);
    // The button's centre: half of its 140 by 28 size added to its corner at 448, 280.
    ui::clickAt (origin.x + 448 + 70, origin.y + 280 + 14);
    EXPECT_TRUE (ui::pumpUntil ([&] { return watch == nullptr; })) << "Ok left the dialog open";
}
