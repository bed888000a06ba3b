#include "AudioRoutingRig.h"
#include "ui/panels/edPluginAudioRouting.h"

// The audio routing panel over the VST3 gain and sidechain plug-ins, a chain,
// Debian's mda JX10 (no audio input) and nothing selected: its layout, what
// it shows for each, and the gains set through its read-outs and knobs.
namespace
{
    struct PanelRig : AudioRoutingRig
    {
        // Types into a read-out as a user does, the editor then left.
        void type (bool input, const juce::String& text)
        {
            auto& readOut = panel.getGainReadOut (input);
            readOut.showEditor();
            ASSERT_NE (readOut.getCurrentTextEditor(), nullptr);
            readOut.getCurrentTextEditor()->setText (text);
            readOut.hideEditor (false);
        }

        bool visible (bool input)
        {
            return panel.getGainKnob (input).isVisible() && panel.getGainCaption (input).isVisible()
                && panel.getGainReadOut (input).isVisible();
        }

        edPluginAudioRouting panel { manager.get(), data.get() };
    };
} // namespace

TEST (edPluginAudioRouting, ShowsTheSelectedProcessorsGainsAndPatch)
{
    AUDIO_ROUTING_RIG (PanelRig, rig);
    auto& panel = rig.panel;
    EXPECT_EQ (panel.getWidth(), 233);
    EXPECT_EQ (panel.getHeight(), 250);
    panel.resized();
    EXPECT_EQ (panel.getViewport().getBounds(), juce::Rectangle<int> (0, 56, 233, 194));
    EXPECT_EQ (panel.getBusConfigButton().getBounds(), juce::Rectangle<int> (205, 13, 23, 23));
    EXPECT_FALSE (panel.isEnabled());

    // A free stereo plug-in: both gain groups, the bus button, its own rows.
    auto* gain = rig.addFreePlugin (testplugins::Kind::gain, "Gain");
    ASSERT_NE (gain, nullptr);
    gain->setOutputGain (0.5f);
    rig.select (gain);
    ui::pumpMessages (30);
    EXPECT_TRUE (panel.isEnabled());
    EXPECT_TRUE (panel.getBusConfigButton().isVisible());
    EXPECT_TRUE (rig.visible (true));
    EXPECT_TRUE (rig.visible (false));
    EXPECT_EQ (panel.getGainReadOut (true).getText(), juce::String ("0.00dB"));
    EXPECT_EQ (panel.getGainReadOut (false).getText(), juce::String ("-6.02dB"));
    EXPECT_EQ (panel.getPatch().getInputList().getNumRows(), 2);

    // A chain's plug-in: its own gains, the chain's rows, no bus button.
    auto chain = rig.makeChain ("Vox", 4);
    auto* inChain = rig.addToChain (*chain, testplugins::Kind::gain);
    ASSERT_NE (inChain, nullptr);
    inChain->setInputGain (2.0f);
    rig.select (inChain);
    ui::pumpMessages (30);
    EXPECT_FALSE (panel.getBusConfigButton().isVisible());
    EXPECT_EQ (panel.getGainKnob (true).getValue(), 2.0);
    EXPECT_EQ (panel.getGainReadOut (true).getText(), juce::String ("6.02dB"));
    EXPECT_EQ (panel.getPatch().getInputList().getNumRows(), chain->getTotalNumInputChannels());
    EXPECT_TRUE (panel.getPatch().getInputList().getRow (0)->getText().startsWith ("01 - "));
    EXPECT_TRUE (rig.visible (true));

    // The chain itself.
    rig.select (chain.get());
    EXPECT_FALSE (panel.getBusConfigButton().isVisible());
    EXPECT_EQ (panel.getPatch().getOutputList().getNumRows(), chain->getTotalNumOutputChannels());

    // An instrument: no input gain, no input rows.
    if (auto instance = testplugins::createLv2 ("http://drobilla.net/plugins/mda/JX10"))
    {
        auto synth = std::make_shared<PluginContainer> (std::move (instance), *rig.data);
        rig.select (synth.get());
        EXPECT_FALSE (panel.getGainKnob (true).isVisible());
        EXPECT_FALSE (panel.getGainCaption (true).isVisible());
        EXPECT_FALSE (panel.getGainReadOut (true).isVisible());
        EXPECT_TRUE (rig.visible (false));
        EXPECT_FALSE (panel.getPatch().getInputList().isVisible());
        EXPECT_TRUE (panel.getBusConfigButton().isVisible());
        rig.select (nullptr);
    }
    else
    {
        ADD_FAILURE() << "mda-lv2's JX10 is not installed";
    }

    // Nothing selected: unity, disabled, no rows. The panel follows the
    // selection through its own change message, late on a loaded machine.
    rig.select (nullptr);
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! panel.isEnabled(); }));
    EXPECT_EQ (panel.getGainKnob (true).getValue(), 1.0);
    EXPECT_EQ (panel.getGainKnob (false).getValue(), 1.0);
    EXPECT_EQ (panel.getGainReadOut (false).getText(), juce::String ("0.00dB"));
    EXPECT_EQ (panel.getPatch().getInputList().getNumRows(), 0);
    EXPECT_FALSE (panel.getBusConfigButton().isVisible());
}

TEST (edPluginAudioRouting, TypedDecibelsAndDoubleClicksSetTheGains)
{
    AUDIO_ROUTING_RIG (PanelRig, rig);
    auto& panel = rig.panel;
    auto* gain = rig.addFreePlugin (testplugins::Kind::gain, "Gain");
    ASSERT_NE (gain, nullptr);
    rig.select (gain);
    ui::pumpMessages (30);

    struct Case
    {
        const char* typed;
        float gain;
        const char* shown;
    };

    for (const auto& c : { Case { "6", 1.9953f, "6.00dB" }, Case { "-120", 0.0f, "-oodB" }, Case { "abc", 1.0f, "0.00dB" },
                           Case { "+20 dB", 4.0f, "12.04dB" }, Case { "nan", 1.0f, "0.00dB" }, Case { "-inf", 1.0f, "0.00dB" },
                           Case { "-6.02dB", 0.5f, "-6.02dB" } })
    {
        SCOPED_TRACE (c.typed);
        rig.type (true, c.typed);
        EXPECT_NEAR (panel.getGainKnob (true).getValue(), c.gain, 1.0e-3);
        EXPECT_NEAR (gain->getInputGain(), c.gain, 1.0e-3);
        EXPECT_EQ (panel.getGainReadOut (true).getText(), juce::String (c.shown));
    }

    // The output read-out drives the output gain alone.
    rig.type (false, "-6");
    EXPECT_NEAR (gain->getOutputGain(), 0.501f, 1.0e-3);
    EXPECT_NEAR (gain->getInputGain(), 0.5f, 1.0e-3);

    // A gain moved elsewhere (a controller, a cue) shows on the knob.
    gain->setInputGain (2.0f, true);
    EXPECT_TRUE (ui::pumpUntil ([&] { return panel.getGainReadOut (true).getText() == "6.02dB"; }))
        << panel.getGainReadOut (true).getText();

    // A real double click on the knob returns it to unity.
    ui::TestWindow shown (panel);
    const auto spot = ui::screenCentreOf (panel.getGainKnob (true));
    ui::clickAt (spot.x, spot.y, 1, 2);
    EXPECT_TRUE (ui::pumpUntil ([&] { return gain->getInputGain() == 1.0f; })) << gain->getInputGain();
    EXPECT_EQ (panel.getGainReadOut (true).getText(), juce::String ("0.00dB"));
}

TEST (edPluginAudioRouting, DecibelTexts)
{
    struct Case
    {
        float gain;
        const char* text;
    };

    for (const auto& c : { Case { 1.0f, "0.00dB" }, Case { 0.5f, "-6.02dB" }, Case { 4.0f, "12.04dB" }, Case { 0.0f, "-oodB" },
                           Case { -1.0f, "-oodB" } })
        EXPECT_EQ (gainToDecibelText (c.gain), juce::String (c.text)) << c.gain;

    EXPECT_NEAR (decibelTextToGain ("6"), 1.99526f, 1.0e-5);
    EXPECT_NEAR (decibelTextToGain ("-99.9"), 1.0e-5f, 1.0e-6);
    EXPECT_EQ (decibelTextToGain ("-100"), 0.0f);
    EXPECT_EQ (decibelTextToGain (""), 1.0f);
    EXPECT_EQ (decibelTextToGain ("12.04dB"), std::pow (10.0f, 12.04f * 0.05f));
}
