#include "MidiDeskRig.h"
#include "control/mackie/MackieMCU.h"
#include "control/midi/MidiControl.h"
#include "processors/KsProcessorBase.h"
#include "processors/chains/ProcessorChain.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>

namespace
{
using M = juce::MidiMessage;
using expectedMidi::Bytes;

// A surface added as the user adds one, listening to "Desk" and lighting
// every output at once (so what it sends is at the ports when a call
// returns). Its 50 ms ticks are run by hand.
struct SurfaceRig : MidiDeskRig
{
    SurfaceRig()
    {
        surface = dynamic_cast<MackieMCU*> (manager().addMackieMcu());
        surface->stopTimer();
        surface->setInputDevice (inputId (0));
    }

    void connectOutput()
    {
        surface->setOutputDevice (MidiController::allDevicesId);
        ports->clearSent();
    }

    std::vector<Bytes> sent() const { return sentTo ("Desk Lights"); }

    // What the surface sends on each of n ticks, tick by tick.
    std::vector<std::vector<Bytes>> tick (int n)
    {
        std::vector<std::vector<Bytes>> perTick;

        for (int i = 0; i < n; ++i)
        {
            ports->clearSent();
            surface->timerCallback();
            perTick.push_back (sent());
        }

        ports->clearSent();
        return perTick;
    }

    KsControl* strip (MackieMCU::Group group, int n) { return surface->getStripControl (group, n); }

    MackieMCU* surface = nullptr;
};

std::vector<Bytes> expected (std::initializer_list<std::string> names)
{
    std::vector<Bytes> result;

    for (auto& name : names)
        result.push_back (expectedMidi::bytes (name));

    return result;
}

std::vector<Bytes> nameRows (const std::vector<std::string>& top, const std::vector<std::string>& bottom)
{
    std::vector<Bytes> result;

    for (auto& name : top)
        result.push_back (expectedMidi::bytes (name));

    for (auto& name : bottom)
        result.push_back (expectedMidi::bytes (name));

    return result;
}

std::vector<std::string> blanks (const std::string& row)
{
    std::vector<std::string> names;

    for (int n = 1; n <= 8; ++n)
        names.push_back ("blank " + row + " " + std::to_string (n));

    return names;
}
} // namespace

TEST (MackieMCU, EveryStripControlIsReadyMade)
{
    SurfaceRig rig;
    auto& surface = *rig.surface;
    EXPECT_EQ (surface.getName(), "Mackie MCU");
    ASSERT_EQ (surface.getNumControls(), MackieMCU::numControls);

    struct Group
    {
        MackieMCU::Group group;
        const char* name;
        const char* tag;
        int style;
        const char* message;
        bool kept; // in a strip list
    };

    const Group groups[] = {
        { MackieMCU::faders, "Fader ", "Fader", KsControl::fader, "fader", true },
        { MackieMCU::recButtons, "Rec Enable ", "Rec", KsControl::button, "rec", true },
        { MackieMCU::soloButtons, "Solo ", "Solo", KsControl::button, "solo", true },
        { MackieMCU::muteButtons, "Mute ", "Mute", KsControl::button, "mute", true },
        { MackieMCU::selectButtons, "Select ", "Select", KsControl::button, "select", true },
        { MackieMCU::encoderSwitches, "Enc-Sw ", "EncSw", KsControl::button, "encsw", false },
        { MackieMCU::encoders, "Encoder ", "Encoder", KsControl::knob, "encoder", true },
    };

    int position = 0;

    for (auto& g : groups)
    {
        for (int n = 0; n < 8; ++n)
        {
            SCOPED_TRACE (g.name + juce::String (n + 1));
            auto* control = dynamic_cast<MidiControl*> (surface.getControl (position++));
            ASSERT_NE (control, nullptr);
            EXPECT_EQ ((juce::uint32) control->getId(), surface.getUid() + (juce::uint32) position);
            EXPECT_EQ (control->getName(), g.name + juce::String (n + 1));
            EXPECT_EQ (control->getTag(), g.tag);
            EXPECT_EQ (control->getControlStyle(), g.style);
            EXPECT_EQ (expectedMidi::of (control->getMidiData()), expectedMidi::bytes (g.message + std::string (" ") + std::to_string (n + 1)));
            EXPECT_FALSE (control->isLearning());
            EXPECT_EQ (rig.strip (g.group, n), g.kept ? control : nullptr);

            const auto& transform = control->getTransform();
            EXPECT_EQ (transform.getToggle(), g.style == KsControl::button);
            EXPECT_EQ (transform.getExpCurve(), g.style == KsControl::fader);
            EXPECT_EQ (transform.getRelativeInputMode(), g.group == MackieMCU::encoders ? 3 : 0);
        }
    }

    juce::ValueTree tree ("HardwareController");
    surface.saveState (tree);
    EXPECT_EQ (tree["ControllerType"].toString(), "MackieMCU");
    EXPECT_EQ ((int) tree["MidiControllerType"], 1);
}

// The four wake-up messages at once; on the 11th tick the banner, on the
// 31st the names of what the faders and encoders drive (the 32nd, which
// would write them again, finds nothing changed); then the display rests.
TEST (MackieMCU, AnOutputWakesTheSurfaceThenBannerThenNames)
{
    SurfaceRig rig;
    auto gain = rig.addGain (nullptr, 0.5f);
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (rig.activeMap().addAssignment (rig.strip (MackieMCU::faders, 0), gain->getControllableId(), 0), nullptr);

    rig.ports->clearSent();
    rig.surface->setOutputDevice (MidiController::allDevicesId);
    EXPECT_EQ (rig.sent(), expected ({ "init 1", "init 2", "init 3", "init 4" }));
    EXPECT_EQ (rig.sentTo ("Stage"), rig.sent());

    auto top = blanks ("top");
    top[0] = "cell 1 top Gain";
    const auto names = nameRows (top, blanks ("bottom"));
    const auto ticks = rig.tick (40);

    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE ("tick " + std::to_string (i + 1));

        if (i + 1 == 11)
            EXPECT_EQ (ticks[(size_t) i], expected ({ "banner bottom", "banner top" }));
        else if (i + 1 == 31)
            EXPECT_EQ (ticks[(size_t) i], names);
        else
            EXPECT_TRUE (ticks[(size_t) i].empty());
    }

    EXPECT_EQ (rig.surface->getDisplayCountdown(), 41);
}

TEST (MackieMCU, EncoderFeedbackLightsItsRing)
{
    SurfaceRig rig;
    rig.connectOutput();
    auto* encoder4 = rig.strip (MackieMCU::encoders, 3);

    rig.surface->sendFeedback (encoder4, 1.0f);
    EXPECT_EQ (rig.sent(), expected ({ "encoder 4 at 1.0", "ring 4 at 1.0" }));

    rig.ports->clearSent();
    rig.surface->sendFeedback (encoder4, 0.5f);
    EXPECT_EQ (rig.sent(), expected ({ "encoder 4 at 0.5", "ring 4 at 0.5" }));

    // A fader only moves.
    rig.ports->clearSent();
    rig.surface->sendFeedback (rig.strip (MackieMCU::faders, 1), 1.0f);
    EXPECT_EQ (rig.sent(), std::vector<Bytes> { Bytes ({ 0xe1, 0x7f, 0x7f }) });
}

// A value text takes the strip's cell for two seconds (40 ticks), then the
// names return; during the start-up display it does not restart the count.
TEST (MackieMCU, ValueTextsShowInTheirCellForTwoSeconds)
{
    SurfaceRig rig;
    rig.connectOutput();
    rig.tick (45); // past the start-up display

    struct Case
    {
        MackieMCU::Group group;
        int strip;
        juce::String text;
        const char* shown;
    };

    const Case cases[] = {
        { MackieMCU::faders, 0, "Input Gain", "cell 1 top Input Gain" },
        { MackieMCU::faders, 1, "Hz", "cell 2 top Hz" },
        { MackieMCU::encoders, 7, juce::String::fromUTF8 ("H\xc3\xb6he 2"), "cell 8 bottom H\xc3\xb6he 2" },
        { MackieMCU::encoders, 2, "-6.0 dB", "cell 3 bottom -6.0 dB" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        rig.ports->clearSent();
        rig.surface->showControlValueText (rig.strip (c.group, c.strip), c.text);
        EXPECT_EQ (rig.sent(), expected ({ c.shown }));
    }

    // Controls without a cell show nothing.
    rig.ports->clearSent();
    rig.surface->showControlValueText (rig.strip (MackieMCU::muteButtons, 0), "On");
    EXPECT_TRUE (rig.sent().empty());

    const auto ticks = rig.tick (41);

    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE (ticks[(size_t) i].empty()) << "tick " << i + 1;

    // Only the cells that showed a value are written back.
    EXPECT_EQ (ticks[40], expected ({ "blank top 1", "blank top 2", "blank bottom 3", "blank bottom 8" }));

    rig.surface->setOutputDevice (MidiController::allDevicesId);
    rig.tick (30);
    rig.surface->showControlValueText (rig.strip (MackieMCU::faders, 0), "Hz");
    EXPECT_EQ (rig.surface->getDisplayCountdown(), 60);
}

// Faders send 14-bit bends, encoders sign-and-magnitude steps: each move
// reaches the parameter it is assigned to, whatever its value.
TEST (MackieMCU, StripMovesOfAnyValueReachTheirParameters)
{
    SurfaceRig rig;
    auto gain = rig.addGain (nullptr, 0.5f);
    ASSERT_NE (gain, nullptr);
    auto* parameter = ControllerRig::parameter (*gain, 0);
    auto* aux = ControllerRig::parameter (*gain, 1);
    ASSERT_NE (rig.activeMap().addAssignment (rig.strip (MackieMCU::faders, 2), gain->getControllableId(), 0), nullptr);
    ASSERT_NE (rig.activeMap().addAssignment (rig.strip (MackieMCU::encoders, 0), gain->getControllableId(), 1), nullptr);

    const auto move = [&] (const M& message)
    {
        rig.inject ("Desk", message);
        rig.surface->timerCallback();
    };

    std::vector<float> faderValues;

    for (int bend : { 0x3fff, 0x3000, 0x2001, 0x0123, 0 })
    {
        move (M::pitchWheel (3, bend));
        faderValues.push_back (parameter->getValue());
    }

    EXPECT_NEAR (faderValues.front(), 1.0f, 1.0e-4);
    EXPECT_NEAR (faderValues.back(), 0.0f, 1.0e-4);

    for (size_t i = 1; i < faderValues.size(); ++i)
        EXPECT_LT (faderValues[i], faderValues[i - 1]) << "move " << i;

    // Another strip's bend leaves it alone.
    move (M::pitchWheel (4, 0x3fff));
    EXPECT_NEAR (parameter->getValue(), 0.0f, 1.0e-4);

    const auto before = aux->getValue();
    move (M::controllerEvent (1, 0x10, 0x03)); // three steps up
    const auto up = aux->getValue();
    move (M::controllerEvent (1, 0x10, 0x41)); // one step down
    EXPECT_GT (up, before);
    EXPECT_LT (aux->getValue(), up);
    EXPECT_GT (aux->getValue(), before);
}

// What the encoders and faders drive is named on the display, and rings of
// encoders that drive nothing go dark.
TEST (MackieMCU, AssignmentsNameTheirStripsAndMapsRename)
{
    SurfaceRig rig;
    auto gain = rig.addGain (nullptr, 0.5f);
    ASSERT_NE (gain, nullptr);
    rig.connectOutput();

    ASSERT_NE (rig.activeMap().addAssignment (rig.strip (MackieMCU::encoders, 1), gain->getControllableId(), 0), nullptr);
    const auto sent = rig.sent();

    // Every cell once: the map writes the names again when it reports the
    // assignment, and no cell has changed by then.
    auto bottom = blanks ("bottom");
    bottom[1] = "cell 2 bottom Gain";

    for (const auto& cell : nameRows (blanks ("top"), bottom))
        EXPECT_EQ (std::count (sent.begin(), sent.end(), cell), 1);

    for (int n = 0; n < 8; ++n)
    {
        const auto ringOff = expectedMidi::bytes ("ring " + std::to_string (n + 1) + " off");
        EXPECT_EQ (std::count (sent.begin(), sent.end(), ringOff) > 0, n != 1) << "ring " << n + 1;
    }

    // A new map drives nothing: the encoder's name goes, and only its cell
    // changes.
    rig.ports->clearSent();
    rig.manager().setActiveMap (rig.manager().addNewMap());
    EXPECT_EQ (rig.sent(), expected ({ "blank bottom 2" }));
}

// A strip control the user deletes leaves its strip empty: the display and
// rings carry on with the others.
TEST (MackieMCU, DeletedStripControlsLeaveTheirStrips)
{
    SurfaceRig rig;
    rig.connectOutput();
    auto* encoder4 = rig.strip (MackieMCU::encoders, 3);
    auto* fader1 = rig.strip (MackieMCU::faders, 0);
    rig.surface->deleteControl (encoder4);
    rig.surface->deleteControl (fader1);

    EXPECT_EQ (rig.strip (MackieMCU::encoders, 3), nullptr);
    EXPECT_EQ (rig.strip (MackieMCU::faders, 0), nullptr);

    rig.surface->controlAssigned (rig.strip (MackieMCU::encoders, 0));
    const auto sent = rig.sent();
    EXPECT_EQ (std::count (sent.begin(), sent.end(), expectedMidi::bytes ("ring 4 off")), 0);
    EXPECT_EQ (std::count (sent.begin(), sent.end(), expectedMidi::bytes ("ring 5 off")), 1);
    const auto names = nameRows (blanks ("top"), blanks ("bottom"));
    ASSERT_GE (sent.size(), names.size());
    EXPECT_EQ (std::vector<Bytes> (sent.end() - (long) names.size(), sent.end()), names);

    // Nothing changed since: no cell is written again.
    rig.ports->clearSent();
    rig.surface->activeMapChanged (nullptr);
    EXPECT_TRUE (rig.sent().empty());
}

// A stored surface comes back with the stored controls only, finds its
// strips again by their tags, and wakes its output (once per pass of
// loading).
TEST (MackieMCU, AStoredSurfaceFindsItsStripsByTag)
{
    SurfaceRig rig;
    rig.surface->setOutputDevice (MidiController::allDevicesId);
    rig.strip (MackieMCU::soloButtons, 2)->setTag ("Knob");

    juce::ValueTree tree ("HardwareController");
    rig.surface->saveState (tree);
    const auto faderId = rig.strip (MackieMCU::faders, 5)->getId();
    rig.manager().removeController (rig.surface);
    rig.ports->clearSent();

    auto* loaded = dynamic_cast<MackieMCU*> (rig.manager().createControllerFromTree (tree, false));
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getNumControls(), MackieMCU::numControls);
    ASSERT_NE (loaded->getStripControl (MackieMCU::faders, 5), nullptr);
    EXPECT_EQ (loaded->getStripControl (MackieMCU::faders, 5)->getId(), faderId);
    EXPECT_EQ (loaded->getStripControl (MackieMCU::faders, 5)->getName(), "Fader 6");
    EXPECT_EQ (loaded->getStripControl (MackieMCU::encoders, 7)->getName(), "Encoder 8");

    // Solo 3 lost its tag: the solo list closes up behind it.
    EXPECT_EQ (loaded->getStripControl (MackieMCU::soloButtons, 2)->getName(), "Solo 4");
    EXPECT_EQ (loaded->getStripControl (MackieMCU::soloButtons, 7), nullptr);

    const auto wakeUp = expected ({ "init 1", "init 2", "init 3", "init 4" });
    auto twice = wakeUp;
    twice.insert (twice.end(), wakeUp.begin(), wakeUp.end());
    EXPECT_EQ (rig.sent(), twice);
    loaded->stopTimer();
}

TEST (MackieMCU, RemovingTheSurfaceBlanksTheDisplayAndSaysGoodbye)
{
    SurfaceRig rig;
    rig.connectOutput();
    rig.manager().removeController (rig.surface);

    std::vector<Bytes> farewell;

    for (int n = 1; n <= 8; ++n)
        for (auto row : { "top", "bottom" })
            farewell.push_back (expectedMidi::bytes ("blank " + std::string (row) + " " + std::to_string (n)));

    farewell.push_back (expectedMidi::bytes ("farewell"));
    EXPECT_EQ (rig.sent(), farewell);
}

//==============================================================================
namespace
{
int countOf (const std::vector<Bytes>& sent, const Bytes& message)
{
    return (int) std::count (sent.begin(), sent.end(), message);
}

// Pitch-bends sent for each strip's motor fader.
std::array<int, 8> faderMoves (const std::vector<Bytes>& sent)
{
    std::array<int, 8> moves {};

    for (const auto& m : sent)
        if (m.size() == 3 && (m[0] & 0xf0) == 0xe0 && (m[0] & 0x0f) < 8)
            ++moves[(size_t) (m[0] & 0x0f)];

    return moves;
}
} // namespace

// A map read with the project shows processor functions on the surface from
// the first press on, as a map made by learning does.
TEST (MackieMCU, ALoadedMapLightsWhatItsButtonsSwitch)
{
    SurfaceRig rig;
    auto chain = rig.makeChain ("Vocals");
    rig.connectOutput();
    ASSERT_NE (rig.activeMap().addAssignment (rig.strip (MackieMCU::muteButtons, 0), chain->getControllableId(),
                                              KsProcessorBase::audioMuteParameter),
               nullptr);

    juce::ValueTree section ("Controllers");
    rig.manager().saveToProject (section);
    rig.manager().loadFromProject (section);
    auto* loaded = dynamic_cast<MackieMCU*> (rig.manager().getController (0));
    ASSERT_NE (loaded, nullptr);
    loaded->stopTimer();
    pumpMessagesUntil ([] { return false; }, 20);
    rig.ports->clearSent();

    const Bytes muteLit { 0x90, 0x10, 0x7f };
    rig.inject ("Desk", M::noteOn (1, 0x10, (juce::uint8) 127));
    loaded->timerCallback();
    EXPECT_TRUE (chain->isAudioMuted());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return countOf (rig.sentTo ("Desk Lights"), muteLit) > 0; }, 1000))
        << "the mute button does not light";
}

// The map editor may build a map that is not active: the surface keeps
// showing the active one.
TEST (MackieMCU, EditingAMapThatIsNotActiveLeavesTheSurfaceAlone)
{
    SurfaceRig rig;
    auto chain = rig.makeChain ("Vocals");
    rig.connectOutput();

    auto* other = rig.manager().addNewMap();
    const auto id = chain->getControllableId();
    ASSERT_NE (other->addAssignment (rig.strip (MackieMCU::faders, 0), id, KsProcessorBase::inputGainParameter), nullptr);
    ASSERT_NE (other->addAssignment (rig.strip (MackieMCU::faders, 0), id, KsProcessorBase::inputGainParameter), nullptr);
    ASSERT_NE (other->addAssignment (rig.strip (MackieMCU::encoders, 0), id, KsProcessorBase::outputGainParameter), nullptr);
    other->refreshFeedback (id);
    chain->setInputGain (2.0f, true);
    pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_TRUE (rig.sent().empty()) << rig.sent().size() << " messages";

    // Once active, it shows.
    rig.manager().setActiveMap (other);
    const auto sent = rig.sent();
    EXPECT_EQ (faderMoves (sent)[0], 1);
    EXPECT_EQ (std::count_if (sent.begin(), sent.end(), [] (const Bytes& m) { return m.size() == 15 && m[5] == 0x12 && m[6] == 0; }), 1)
        << "the first cell names the fader's parameter once";
}

// On one output, whose queue holds 1023 messages, a switch between maps
// that assign every strip sends each control's value once and loses none;
// display cells that keep their text are not written again.
TEST (MackieMCU, AMapSwitchSendsEachControlOnceAndLosesNothing)
{
    SurfaceRig rig;
    std::vector<std::shared_ptr<ProcessorChain>> chains;

    for (int n = 0; n < 8; ++n)
    {
        chains.push_back (rig.makeChain ("Chain " + juce::String (n + 1)));
        chains.back()->setOutputGain (0.4f * (float) (n + 1));
    }

    auto drain = [&]
    {
        for (int i = 0; i < 120; ++i)
        {
            rig.runBlock();
            rig.surface->timerCallback();
        }
    };

    rig.surface->setOutputDevice (rig.outputId (0));
    drain();
    rig.ports->clearSent();

    using P = KsProcessorBase;
    const std::pair<MackieMCU::Group, int> layout[] = {
        { MackieMCU::faders, P::outputGainParameter },   { MackieMCU::encoders, P::inputGainParameter },
        { MackieMCU::muteButtons, P::audioMuteParameter }, { MackieMCU::soloButtons, P::bypassParameter },
        { MackieMCU::recButtons, P::enableParameter },    { MackieMCU::selectButtons, P::isolateParameter },
    };

    auto* next = rig.manager().addNewMap();

    for (int n = 0; n < 8; ++n)
        for (const auto& [group, parameter] : layout)
            ASSERT_NE (next->addAssignment (rig.strip (group, n), chains[(size_t) n]->getControllableId(), parameter), nullptr);

    rig.manager().setActiveMap (next);
    drain();
    const auto sent = rig.sentTo ("Desk Lights");

    const auto moves = faderMoves (sent);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ (moves[(size_t) n], 1) << "fader " << n + 1;

    // 48 values, 8 rings and the 16 name cells at most.
    EXPECT_LE (sent.size(), 48u + 8u + 16u);
    std::cout << "a map switch sent " << sent.size() << " messages" << std::endl;

    // Switching back and forth again rewrites no cell whose name stays.
    rig.ports->clearSent();
    rig.manager().setActiveMap (next);
    drain();
    const auto again = rig.sentTo ("Desk Lights");
    EXPECT_EQ (std::count_if (again.begin(), again.end(), [] (const Bytes& m) { return m.size() > 6 && m[5] == 0x12; }), 0);
}
