#include "OptionsRig.h"
#include "engine/graph/GraphProcessor.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "project/KsProject.h"
#include "support/TestMidiPorts.h"
#include "ui/options/project/ProjectOptionsWindow.h"

// The project options: the solo mode and the MIDI clock, written into the
// model at once, each change an edit of the project.
namespace
{
// The suite's MIDI ports as input devices: "Keys" (id 10) enabled and
// "Pads" (id 11) disabled.
struct ProjectOptionsRig : OptionsRig
{
    ProjectOptionsRig() : OptionsRig (Device::test)
    {
        ports->addInput ("Keys");
        ports->addInput ("Pads");
        core().useMidiPorts (ports);
        midi().createDevicesForAllPorts();

        if (auto* pads = midi().getInputDevice (11))
            pads->setEnabled (false);
    }

    MidiHandler& midi() { return *data->getMidiHandler(); }
    GraphProcessor& graph() { return *core().getGraphProcessor(); }
    KsProject& project() { return *data->getProject(); }

    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
};

template <typename T>
T& control (ProjectOptionsWindow& window, int page, const juce::String& id)
{
    auto* found = dynamic_cast<T*> (window.getTabs().getTabContentComponent (page)->findChildWithID (id));
    EXPECT_NE (found, nullptr) << id;
    static T none;
    return found != nullptr ? *found : none;
}

// MIDI clocks at the tempo, as the clock input delivers them.
void clocksAt (GraphProcessor& graph, double& now, double bpm, int count)
{
    for (int i = 0; i < count; ++i)
    {
        now += 15000.0 / bpm / 6.0;
        auto clock = juce::MidiMessage::midiClock();
        clock.setTimeStamp (now / 1000.0);
        graph.midiMessageReceived (nullptr, clock);
    }
}
} // namespace

// "Solo In Place" goes into the project and shows again on reopening.
TEST (ProjectOptions, TheSoloModeIsTheProjects)
{
    ProjectOptionsRig rig;
    KS_REQUIRE_DEVICE (rig);
    ASSERT_FALSE (rig.project().getUseSIPmode());

    {
        ProjectOptionsWindow window (&rig.project(), rig.data.get());
        EXPECT_EQ (window.getTabs().getTabNames(), juce::StringArray ({ "General", "Midi" }));
        EXPECT_EQ (window.getWidth(), 600);
        EXPECT_EQ (window.getHeight(), 500);
        auto& pfl = control<juce::ToggleButton> (window, 0, "soloModePFLButton");
        auto& sip = control<juce::ToggleButton> (window, 0, "soloModeSIPButton");
        EXPECT_TRUE (pfl.getToggleState());
        EXPECT_EQ (sip.getBounds(), juce::Rectangle<int> (182, 43, 150, 24));

        sip.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (rig.project().getUseSIPmode());
    }

    ProjectOptionsWindow reopened (&rig.project(), rig.data.get());
    EXPECT_TRUE (control<juce::ToggleButton> (reopened, 0, "soloModeSIPButton").getToggleState());
    EXPECT_FALSE (control<juce::ToggleButton> (reopened, 0, "soloModePFLButton").getToggleState());
}

// "Midi": the enabled inputs as clock devices, the offset held to its range,
// and "Apply Average" starting the average afresh.
TEST (ProjectOptions, TheMidiClockPageWritesTheGraphsClockSettings)
{
    ProjectOptionsRig rig;
    KS_REQUIRE_DEVICE (rig);
    ProjectOptionsWindow window (&rig.project(), rig.data.get());
    auto& midiPage = *window.getTabs().getTabContentComponent (1);
    midiPage.setSize (600, 400);

    const auto image = ui::paintComponent (midiPage);
    EXPECT_TRUE (ui::coloursMatch (image.getPixelAt (4, 60), juce::Colour (0xff9c9c9c)));
    EXPECT_TRUE (ui::coloursMatch (image.getPixelAt (300, 28), juce::Colour (0xff9c9c9c)));

    auto& combo = control<juce::ComboBox> (window, 1, "comboClockDevice");
    EXPECT_EQ (combo.getBounds(), juce::Rectangle<int> (8, 54, 584, 24));
    ASSERT_EQ (combo.getNumItems(), 2);
    EXPECT_EQ (combo.getItemText (0), "No Device Selected");
    EXPECT_EQ (combo.getItemId (0), -1);
    EXPECT_EQ (combo.getItemText (1), "Keys");
    EXPECT_EQ (combo.getItemId (1), 10);

    combo.setSelectedId (10, juce::sendNotificationSync);
    EXPECT_EQ (rig.core().getMidiClockInputDevice(), 10);
    combo.setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_EQ (rig.core().getMidiClockInputDevice(), -1);

    auto& offset = control<juce::Slider> (window, 1, "sliderOffset");
    offset.setValue (441000.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.graph().getMidiClockOffset(), 441000);
    offset.setValue (-500000.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.graph().getMidiClockOffset(), -441000);

    // Readings at 140 then 145 average; switched on again, the average
    // holds only what came after.
    auto& average = control<juce::ToggleButton> (window, 1, "averageButton");
    average.setToggleState (true, juce::sendNotificationSync);
    rig.graph().setMidiClockActive (true);
    double now = 1000.0;
    clocksAt (rig.graph(), now, 140.0, 18);
    clocksAt (rig.graph(), now, 145.0, 6);
    EXPECT_LT (rig.graph().getTempo(), 145.0);

    average.setToggleState (false, juce::sendNotificationSync);
    average.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (rig.graph().isMidiClockAverage());
    clocksAt (rig.graph(), now, 145.0, 7);
    EXPECT_EQ (rig.graph().getTempo(), 145.0);
}
