/*
 * Checks DelayCompSelector against a real chain made by ChainStripRig, in both directions. Values
 * set on the chain must show up in a newly built selector, and each click, slider move or typed
 * number must reach the chain without a separate confirm step. Controls are looked up by component
 * name, so the names are part of what is tested. The last test drops the chain first and then
 * works the same controls.
 */
#include "ChainStripRig.h"
#include "ui/routing/chains/DelayCompSelector.h"

namespace
{

juce::Button& buttonOf (DelayCompSelector& selector, const char* name)
{
    // The name goes into the failure message because several lookups run in loops, where the line
    // alone would not tell which control is missing.
    auto* button = childNamed<juce::Button> (selector, name);
    EXPECT_NE (button, nullptr) << name;
    return *button;
}

juce::Slider& sliderOf (DelayCompSelector& selector, const char* name)
{
    auto* slider = childNamed<juce::Slider> (selector, name);
    EXPECT_NE (slider, nullptr) << name;
    return *slider;
}
} // namespace

TEST (DelayCompSelector, OpensWithTheChainsModeAndValues)
{
    ChainStripRig rig;
    auto chain = rig.makeChain ("Vox");

    struct Case
    {
        int mode;
        const char* onButton;
    };

    // The last row holds a mode that none of the three buttons stands for: 7 must open with "No
    // Delay" on, just like 0.
    const Case cases[] = { { 0, "buttonNoDelay" }, { 1, "buttonTimeAlign" }, { 2, "buttonManualDelay" },
                           { 7, "buttonNoDelay" } };

    // Set once before the loop, so each case also proves that both sliders show the stored values
    // whichever mode is on.
    chain->setAdcGroup (4);
    chain->setManualDelayMs (25.5f);

    for (const auto& c : cases)
    {
        // The mode has to be set before the selector is built, since the test is about what the
        // constructor reads. Each case therefore gets a new selector.
        chain->setDelayMode (c.mode);
        DelayCompSelector selector (chain);
        EXPECT_EQ (selector.getWidth(), 155);
        EXPECT_EQ (selector.getHeight(), 175);

        for (auto* name : { "buttonNoDelay", "buttonTimeAlign", "buttonManualDelay" })
            EXPECT_EQ (buttonOf (selector, name).getToggleState(), juce::String (name) == c.onButton)
                << "mode " << c.mode << ", " << name;

        EXPECT_EQ (sliderOf (selector, "groupIdSlider").getValue(), 4.0);
        EXPECT_NEAR (sliderOf (selector, "manualDelaySlider").getValue(), 25.5, 1e-4);
    }

    // The fixed layout, the label across the top.
    chain->setDelayMode (0);
    DelayCompSelector selector (chain);
    EXPECT_EQ (childNamed<juce::Label> (selector, "labelabel")->getBounds(), juce::Rectangle<int> (0, 0, 155, 24));
    EXPECT_EQ (sliderOf (selector, "groupIdSlider").getBounds(), juce::Rectangle<int> (24, 70, 104, 24));
    EXPECT_EQ (sliderOf (selector, "manualDelaySlider").getBounds(), juce::Rectangle<int> (24, 118, 104, 24));
    EXPECT_EQ (buttonOf (selector, "buttonRefresh").getBounds(), juce::Rectangle<int> (0, 149, 150, 23));
}

TEST (DelayCompSelector, EachControlActsOnTheChainAtOnce)
{
    ChainStripRig rig;
    auto chain = rig.makeChain ("Vox");
    DelayCompSelector selector (chain);

    // The radio group: one click sets the mode, the group follows.
    const std::pair<const char*, int> clicks[] = {
        { "buttonTimeAlign", 1 }, { "buttonManualDelay", 2 }, { "buttonNoDelay", 0 }, { "buttonManualDelay", 2 },
    };

    // "buttonManualDelay" comes twice so that it is reached once from "Time Align" and once from
    // "No Delay".
    for (const auto& [name, mode] : clicks)
    {
        // triggerClick() only posts a message. The mode changes when the message loop runs, so the
        // checks have to wait for the pump.
        buttonOf (selector, name).triggerClick();
        ui::pumpMessages (20);
        EXPECT_EQ (chain->getDelayMode(), mode) << name;
        EXPECT_TRUE (buttonOf (selector, name).getToggleState()) << name;
    }

    // The group changes while "No Delay" is on, and the mode stays.
    buttonOf (selector, "buttonNoDelay").triggerClick();
    ui::pumpMessages (20);
    // A synchronous notification reaches the listeners before setValue() returns, so no pumping is
    // needed here.
    sliderOf (selector, "groupIdSlider").setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (chain->getAdcGroup(), 100);
    EXPECT_EQ (chain->getDelayMode(), 0);
    sliderOf (selector, "groupIdSlider").setValue (250.0, juce::sendNotificationSync);
    EXPECT_EQ (chain->getAdcGroup(), 100) << "beyond the range";

    // "Refresh Plugin Delay" asks the chain for its latency again.
    ChangeCounter counter;
    chain->addProcessorListener (&counter);
    buttonOf (selector, "buttonRefresh").triggerClick();
    ui::pumpMessages (20);
    // Only the fact of a notification matters, not how many arrive, hence "greater than" instead
    // of a fixed count.
    EXPECT_GT (counter.changes, 0);
    // The counter is a local declared after the chain and so is destroyed first. It must be taken
    // off the chain before that.
    chain->removeProcessorListener (&counter);
}

TEST (DelayCompSelector, ATypedDelayIsTakenInTenthsOfAMillisecond)
{
    KS_REQUIRE_DISPLAY();
    ChainStripRig rig;
    auto chain = rig.makeChain ("Vox");
    chain->setDelayMode (2);
    DelayCompSelector selector (chain);
    ui::TestWindow shown (selector);

    auto& slider = sliderOf (selector, "manualDelaySlider");
    auto* textBox = ui::findChild<juce::Label> (slider);
    ASSERT_NE (textBox, nullptr);
    const auto at = ui::screenCentreOf (*textBox);
    ui::clickAt (at.x, at.y);
    // Keys typed before the editor is open would miss the text box, so the test waits for the
    // click to take effect.
    ASSERT_TRUE (ui::pumpUntil ([&] { return textBox->isBeingEdited(); }));
    // Ctrl+A selects the old text so that the typing replaces it. The result is "12.34", which
    // Return commits and which must end up as 12.3.
    ui::typeKeys (selector, { "ctrl+a", "1", "2", "period", "3", "4", "Return" });

    // The chain holds a float, so its value is compared with a wider tolerance than the slider's
    // double.
    EXPECT_TRUE (ui::pumpUntil ([&] { return std::abs (chain->getManualDelayMs() - 12.3f) < 1e-4f; }))
        << chain->getManualDelayMs();
    EXPECT_NEAR (slider.getValue(), 12.3, 1e-6);
    EXPECT_EQ (chain->getDelayMode(), 2);
}

// A cue or a remote command may remove the chain while the selector is open:
// from then on its controls do nothing.
TEST (DelayCompSelector, ControlsDoNothingOnceTheChainIsGone)
{
    ChainStripRig rig;
    auto chain = rig.makeChain ("Vox");
    // Watches the chain without owning it, so it turns null as soon as the last owner lets go.
    juce::WeakReference<KsProcessorBase> watch (chain.get());
    DelayCompSelector selector (chain);

    rig.chains().removeChain (chain.get());
    // With the rig's entry removed and this pointer reset, a chain that still lives would have to
    // be held elsewhere. The selector must not be that owner.
    chain.reset();
    ui::pumpMessages (50);
    ASSERT_EQ (watch.get(), nullptr) << "the selector kept the chain alive";

    for (auto* name : { "buttonTimeAlign", "buttonManualDelay", "buttonRefresh" })
        buttonOf (selector, name).triggerClick();

    // The three clicks are still queued at this point. Their handlers run inside this pump, when
    // the chain no longer exists.
    ui::pumpMessages (20);
    sliderOf (selector, "groupIdSlider").setValue (7.0, juce::sendNotificationSync);
    sliderOf (selector, "manualDelaySlider").setValue (40.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.chains().getNumChains(), 0);
}
