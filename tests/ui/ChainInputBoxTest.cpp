/*
 * Drives one ChainInputBox through its chain and checks what comes out on either side: model
 * changes must show in its buttons, labels, colours and painted pixels, and clicks or edits must
 * reach the chain. Most tests build a HeaderRig, which ties a header to a fresh chain, and run
 * without a window by painting into an image or triggering buttons directly. The two call-out
 * tests instead put the header in a real window and use the X pointer, so they need a display.
 * Clicks and latency changes arrive through the message loop, so those tests pump it before they
 * look.
 */
#include "ChainStripRig.h"
#include "ui/routing/chains/ChainInputBox.h"
#include "ui/routing/chains/DelayCompSelector.h"
#include "ui/toolkit/ColourPalettePicker.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// The body fill expected of an unselected and of a selected header. Shading lays black at alpha 45
// of 255 over it, keeping about 82%: grey 54 becomes about 44, and 86 about 71. The default pixel
// tolerance of 2 absorbs the rounding.
const juce::Colour background { 0xff363636 };
const juce::Colour selectedBackground { 0xff565656 };

// Background shaded by 0x2d000000.
juce::Colour shaded (juce::Colour c) { return c.overlaidWith (juce::Colour (0x2d000000)); }

// A header showing a chain, in the program's look.
struct HeaderRig : ChainStripRig
{
    explicit HeaderRig (int inputs = 2)
    {
        chain = makeChain ("Vox", inputs, 2);
        chain->setColour (0xff2080ff);
        header.setLookAndFeel (&look);
        header.setProcessor (chain);
    }

    // Detaches the header from the chain and the look while both still exist. Members go in
    // reverse order of declaration, so the header, declared last, is destroyed before the chain,
    // the look and the base rig's chain list and selection that it was built with. Keep that order
    // when adding members.
    ~HeaderRig() override
    {
        header.setProcessor (nullptr);
        header.setLookAndFeel (nullptr);
    }

    // Dereferences the lookup without a check, so a name must belong to an IconButton of the
    // header.
    IconButton& button (const char* name) { return *childNamed<IconButton> (header, name); }

    // A call-out is a desktop window of its own, not a child of the header, so the search goes
    // over the desktop's components and then down into each box. Null means no open call-out holds
    // a T; the pointer is good only while that call-out lives.
    template <typename T>
    T* openCallOutContent()
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                if (auto* content = ui::findChild<T> (*box))
                    return content;

        return nullptr;
    }

    bool anyCallOutOpen()
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                return true;

        return false;
    }

    HalvornLookAndFeel look;
    std::shared_ptr<ProcessorChain> chain;
    ChainInputBox header { chains(), selection() };
};

} // namespace

TEST (ChainInputBox, ButtonsSitWhereTheHandExpectsThem)
{
    HeaderRig rig;
    EXPECT_EQ (rig.header.getWidth(), 130);
    EXPECT_EQ (rig.header.getHeight(), 111);

    // Columns step by 26: a 24 pixel button and a gap of 2. The painting test samples pixels in
    // the gaps this layout leaves, such as x = 26 between the left meter and the delay button, so
    // moving a button can break it too.
    const std::pair<const char*, juce::Point<int>> buttons[] = {
        { "powerButton", { 1, 29 } },   { "bypassButton", { 27, 29 } }, { "audioMuteButton", { 53, 29 } },
        { "midiMuteButton", { 79, 29 } }, { "isolateButton", { 105, 29 } }, { "ListenButton", { 53, 55 } },
        { "optionsButton", { 79, 55 } }, { "delayButton", { 27, 83 } },
    };

    for (const auto& [name, position] : buttons)
        EXPECT_EQ (rig.button (name).getBounds(), juce::Rectangle<int> (position.x, position.y, 24, 24)) << name;

    EXPECT_EQ (rig.header.getColourBar(), juce::Rectangle<float> (1.0f, 18.0f, 129.0f, 8.0f));
    juce::Array<juce::Rectangle<int>> meters;

    // Hidden meters are left out, and the comparison below depends on child order: the left meter
    // has to come before the right one.
    for (auto* child : rig.header.getChildren())
        if (auto* meter = dynamic_cast<LevelMeter*> (child); meter != nullptr && meter->isVisible())
            meters.add (meter->getBounds());

    EXPECT_EQ (meters, (juce::Array<juce::Rectangle<int>> { juce::Rectangle<int> (1, 54, 24, 55),
                                                            juce::Rectangle<int> (103, 54, 24, 55) }));
}

// The buttons show the chain as the chain reports it; a click is one model
// operation, and without a chain it does nothing.
TEST (ChainInputBox, TogglesFollowTheChain)
{
    HeaderRig rig;
    auto& chain = *rig.chain;

    // No messages are pumped between these setters and the checks, so the buttons have to follow
    // the chain at once.
    chain.setBypassed (true);
    chain.setAudioMute (true);
    chain.setIsolated (true);
    EXPECT_TRUE (rig.button ("bypassButton").getToggleState());
    EXPECT_TRUE (rig.button ("audioMuteButton").getToggleState());
    EXPECT_TRUE (rig.button ("isolateButton").getToggleState());
    EXPECT_TRUE (rig.button ("powerButton").getToggleState());

    // Each check tells whether the click flipped the state set up above: bypass, audio mute and
    // isolate were switched on and must go off, power starts on, and MIDI mute starts off and must
    // come on.
    const std::pair<const char*, std::function<bool()>> clicks[] = {
        { "powerButton", [&] { return ! chain.isEnabled(); } },
        { "bypassButton", [&] { return ! chain.isBypassed(); } },
        { "audioMuteButton", [&] { return ! chain.isAudioMuted(); } },
        { "midiMuteButton", [&] { return chain.isMidiMuted(); } },
        { "isolateButton", [&] { return ! chain.isIsolated(); } },
    };

    for (const auto& [name, changed] : clicks)
    {
        const auto before = rig.button (name).getToggleState();
        // triggerClick only posts the click, so the chain changes once messages have been pumped.
        rig.button (name).triggerClick();
        ui::pumpMessages (20);
        EXPECT_TRUE (changed()) << name;
        EXPECT_NE (rig.button (name).getToggleState(), before) << name;
    }

    // An edited name renames the chain.
    auto* nameLabel = childNamed<juce::Label> (rig.header, "chainNameLabel");
    nameLabel->setText ("Lead", juce::sendNotificationSync);
    EXPECT_EQ (chain.getName(), "Lead");

    // Shares the chain list and selection but is given no chain. The loop left bypass off, so a
    // click that wrongly reached the chain would turn it on and fail the last check.
    ChainInputBox bare (rig.chains(), rig.selection());
    auto* bareBypass = childNamed<IconButton> (bare, "bypassButton");
    bareBypass->triggerClick();
    ui::pumpMessages (20);
    EXPECT_FALSE (bareBypass->getToggleState());
    EXPECT_FALSE (chain.isBypassed());
}

TEST (ChainInputBox, DelayTextComesFromTheChainsLatency)
{
    HeaderRig rig;
    auto* delayLabel = childNamed<juce::Label> (rig.header, "labelDelay");
    EXPECT_EQ (delayLabel->getText(), "0.0ms");

    auto* plugin = rig.addPlugin (*rig.chain, testplugins::Kind::latency);
    ASSERT_NE (plugin, nullptr);
    // Parameters take a value from 0 to 1, so 480 / 4096 asks for 480 samples. The expected 10.0ms
    // follows from a rate of 48000: 480 / 48000 = 0.01 s.
    plugin->getPluginParameters()[0]->setValueNotifyingHost (480.0f / 4096.0f);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.chain->getPluginLatency() == 480; }));
    EXPECT_EQ (delayLabel->getText(), "10.0ms");

    // Without a rate there is no time to show: 0, never "inf".
    rig.chain->setRateAndBufferSizeDetails (0.0, 256);
    // Asks for the refresh directly. A plain division by the zero rate would give infinity here,
    // since the latency is still 480.
    rig.header.updateState();
    EXPECT_EQ (delayLabel->getText(), "0.0ms");
}

TEST (ChainInputBox, PaintsSelectionDelayModeAndChannelMark)
{
    HeaderRig rig;
    const auto bar = juce::Colour (rig.chain->getColour());

    struct Case
    {
        const char* what;
        bool selected;
        int delayMode;
    };

    // One rig serves all cases, so each pass sets both selection and delay mode afresh; otherwise
    // "manual delay" would inherit the selection of the case before it.
    const Case cases[] = { { "plain", false, 0 }, { "selected", true, 0 }, { "manual delay", false, 2 },
                           { "time-aligned in group 11", false, 1 } };

    // The group is set for every case, which shows that the tint depends on delay mode 1 and not
    // merely on having a group.
    rig.chain->setAdcGroup (11);

    for (const auto& c : cases)
    {
        if (c.selected)
            rig.data().selectProcessor (rig.chain.get());
        else
            rig.selection().deselectAll();

        rig.chain->setDelayMode (c.delayMode);
        const auto image = ui::paintComponent (rig.header);
        const auto fill = c.selected ? selectedBackground : background;
        const auto markGrey = (juce::uint8) (c.selected ? 72 : 45);

        // The points avoid buttons and meters: (60, 81) lies between the button row ending at 79
        // and the delay row starting at 83, and (110, 22) is inside the colour bar, which spans 18
        // to 26.
        EXPECT_TRUE (ui::pixelIs (image, 60, 81, fill)) << c.what;
        EXPECT_TRUE (ui::pixelIs (image, 0, 60, c.selected ? juce::Colour (0xff29aae1) : fill)) << c.what;
        EXPECT_TRUE (ui::pixelIs (image, 110, 22, bar)) << c.what;
        EXPECT_TRUE (ui::pixelIs (image, 31, 60, juce::Colour (markGrey, markGrey, markGrey))) << c.what;
        EXPECT_TRUE (ui::pixelIs (image, 26, 95, shaded (fill))) << c.what;

        // The group's tint box beside the delay, or the shade running on.
        const auto groupArea = c.delayMode == 1 ? rig.look.getTintColour (11) : shaded (fill);
        EXPECT_TRUE (ui::pixelIs (image, 101, 86, groupArea)) << c.what;
    }

    // Tints repeat every 9 groups, so group 11 shares the colour of group 2.
    EXPECT_EQ (rig.look.getTintColour (11), rig.look.getTintColour (11 % 9));
    rig.selection().deselectAll();
}

TEST (ChainInputBox, ChannelMarkNamesTheFirstInputBus)
{
    ChainStripRig rig;
    const std::pair<int, const char*> cases[] = { { 1, "M" }, { 2, "St" }, { 6, "6" } };

    for (const auto& [inputs, mark] : cases)
        EXPECT_EQ (ChainInputBox::getChannelMark (*rig.makeChain ("c", inputs, 2)), mark) << inputs;

    // Replaces the layout with one that has an output bus only. The assertion makes sure the
    // layout was accepted, as "0" is expected for a chain with no input bus at all.
    auto noInput = rig.makeChain ("none");
    juce::AudioProcessor::BusesLayout outputOnly;
    outputOnly.outputBuses.add (juce::AudioChannelSet::stereo());
    noInput->changeBusesLayout (outputOnly);
    ASSERT_EQ (noInput->getBusCount (true), 0);
    EXPECT_EQ (ChainInputBox::getChannelMark (*noInput), "0");
}

TEST (ChainInputBox, ListenButtonShowsSoloInPlace)
{
    HeaderRig rig;
    auto& listen = rig.button ("ListenButton");
    EXPECT_EQ (listen.findColour (IconButton::backgroundOnColourId), UiColours::attention);

    // The header takes up the solo state on the state-changed message sent next.
    rig.chain->setSoloed (true);
    rig.chain->sendStateChanged();
    EXPECT_EQ (listen.findColour (IconButton::backgroundOnColourId), UiColours::toggleOn);

    // Muted because another chain is soloed in place: the button warns.
    rig.chain->setMutedBySolo (true);
    EXPECT_EQ (listen.findColour (IconButton::backgroundColourId), UiColours::attention);
    rig.chain->setMutedBySolo (false);
    // The warning must be removed as an override, not painted over with a normal colour, so that
    // the button falls back to the look's own background.
    EXPECT_FALSE (listen.isColourSpecified (IconButton::backgroundColourId));
    EXPECT_EQ (listen.findColour (IconButton::backgroundOnColourId), UiColours::toggleOn) << "it stays green";
}

TEST (ChainInputBox, MetersShowTheChainsInput)
{
    HeaderRig rig;
    rig.playThrough (*rig.chain);
    ASSERT_TRUE (rig.waitForBlocks (20));
    // Runs the meter update by hand once 20 blocks have passed, so the levels read below do not
    // hang on when a timer fires.
    rig.meterUpdater.timerCallback();

    auto* input = ui::findChild<LevelMeter> (rig.header);
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->getNumShownChannels(), 2);
    // The test device plays (c + 1) / 8 into input c.
    EXPECT_GT (input->getShownLevel (0), 0.1f);
    EXPECT_GT (input->getShownLevel (1), 0.2f);
}

// A right-click on the colour bar opens the 4 x 4 palette; a pick recolours
// the chain, tells its views and the project, and closes the palette.
TEST (ChainInputBox, RightClickOnTheColourBarPicksTheChainColour)
{
    KS_REQUIRE_DISPLAY();
    HeaderRig rig;
    // The window does not own the header, so it is declared after the rig and is gone before the
    // header is destroyed.
    ui::TestWindow shown (rig.header, &rig.look);
    ChangeCounter counter;
    rig.chain->addProcessorListener (&counter);
    const auto barPoint = rig.header.getScreenPosition() + juce::Point<int> (60, 22);

    ui::clickAt (barPoint.x, barPoint.y, 1);
    // Nothing is expected to happen, so there is no condition to wait for; the fixed time gives a
    // wrongly opened call-out the chance to appear.
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.anyCallOutOpen()) << "a left click opens nothing";

    ui::clickAt (barPoint.x, barPoint.y, 3);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.openCallOutContent<ColourPalettePicker>() != nullptr; }));
    auto* picker = rig.openCallOutContent<ColourPalettePicker>();
    EXPECT_EQ (picker->getNumButtons(), 16);
    EXPECT_EQ (picker->getWidth(), 300);
    EXPECT_EQ (picker->getHeight(), 300);
    ui::pumpMessages (200);

    auto* pick = picker->getButton (5);
    // Colour and position are copied before the click, because the click closes the palette and
    // its buttons may no longer exist afterwards.
    const auto picked = pick->getColour();
    const auto at = ui::screenCentreOf (*pick);
    ui::clickAt (at.x, at.y);

    EXPECT_TRUE (ui::pumpUntil ([&] { return ! rig.anyCallOutOpen(); })) << "the palette stayed open";
    EXPECT_EQ (juce::Colour (rig.chain->getColour()), picked);
    EXPECT_GT (counter.changes, 0);
    EXPECT_TRUE (rig.data().getProject()->hasUnsavedChanges());
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (rig.header), 110, 22, picked));
    // The counter is a local declared after the rig and dies first, so the chain must not keep a
    // pointer to it.
    rig.chain->removeProcessorListener (&counter);
}

TEST (ChainInputBox, DelayButtonOpensTheSelectorForItsChain)
{
    KS_REQUIRE_DISPLAY();
    HeaderRig rig;
    // Set before the selector opens, so that its manual button shows the chain's present mode;
    // picking time-align then has to move the mode from 2 to 1.
    rig.chain->setDelayMode (2);
    ui::TestWindow shown (rig.header, &rig.look);

    const auto at = ui::screenCentreOf (rig.button ("delayButton"));
    ui::clickAt (at.x, at.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.openCallOutContent<DelayCompSelector>() != nullptr; }));
    auto* selector = rig.openCallOutContent<DelayCompSelector>();
    EXPECT_TRUE (childNamed<juce::Button> (*selector, "buttonManualDelay")->getToggleState());

    childNamed<juce::Button> (*selector, "buttonTimeAlign")->triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.chain->getDelayMode() == 1; }));

    // Ends the call-out from code instead of clicking outside it, then waits, as the box goes away
    // through the message loop and should be gone before the header it was opened from.
    if (auto* box = selector->findParentComponentOfClass<juce::CallOutBox>())
        box->exitModalState (0);

    EXPECT_TRUE (ui::pumpUntil ([&] { return ! rig.anyCallOutOpen(); }));
}
