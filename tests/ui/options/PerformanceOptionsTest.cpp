#include "OptionsRig.h"
#include "app/main/ApplicationLooks.h"
#include "processors/SineProbe.h"
#include "engine/graph/Router.h"
#include "engine/nodeplayer/WorkerCount.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "support/TestPlugins.h"
#include "ui/options/PerformanceMonitor.h"

#include <mutex>

// The thread options: how many threads run the graph (the workers and the
// audio thread), the kind of worker, and the monitor that shows them.
namespace
{
const juce::Colour panelColour { 0xff3b3b3b };

// The count typed into the slider's text box, as a user types it.
void typeIntoSlider (juce::Slider& slider, const juce::String& text)
{
    auto* box = ui::findChild<juce::Label> (slider);
    ASSERT_NE (box, nullptr);
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    box->hideEditor (false);
}
} // namespace

// The panel's controls where they stand, showing the graph's workers + 1 and
// the stored mode.
TEST (PerformanceOptions, ShowsTheThreadCountAndTheStoredMode)
{
    OptionsRig rig (OptionsRig::Device::test);
    rig.core().setNumberOfThreads (2);
    AdvancedOptions options (rig.data.get());

    EXPECT_EQ (options.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (options.getThreadsLabel().getText(), "Number processing threads");
    EXPECT_EQ (options.getThreadsLabel().getBounds(), juce::Rectangle<int> (10, 9, 188, 24));
    auto& slider = options.getThreadSlider();
    EXPECT_EQ (slider.getComponentID(), "threadSlider");
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (16, 34, 144, 24));
    EXPECT_EQ (slider.getMinimum(), 1.0);
    EXPECT_EQ (slider.getMaximum(), 16.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getValue(), 3.0);
    EXPECT_EQ (options.getModeNote().getText(), "Multithreading mode:\nApplication restart is needed for this setting to take effect");
    EXPECT_TRUE (ui::labelTextFits (options.getModeNote()));
    EXPECT_TRUE (ui::labelTextFits (options.getThreadsLabel()));

    auto& modes = options.getModeBox();
    EXPECT_EQ (modes.getBounds(), juce::Rectangle<int> (16, 104, 144, 24));
    ASSERT_EQ (modes.getNumItems(), 3);
    EXPECT_EQ (modes.getItemText (0), "Realtime");
    EXPECT_EQ (modes.getItemText (1), "Hybrid");
    EXPECT_EQ (modes.getItemText (2), "Semaphore");

    // What the settings hold: nothing reads as "realtime"; an unknown mode
    // selects nothing.
    const std::pair<const char*, int> stored[] = { { nullptr, 1 }, { "realtime", 1 }, { "hybrid", 2 },
                                                   { "semaphore", 3 }, { "fast", 0 }, { "Hybrid", 0 } };

    for (const auto& [mode, id] : stored)
    {
        SCOPED_TRACE (mode != nullptr ? mode : "(none)");

        if (mode != nullptr)
            rig.settings.get().setValue ("GraphThreadMode", mode);
        else
            rig.settings.get().removeValue ("GraphThreadMode");

        AdvancedOptions again (rig.data.get());
        EXPECT_EQ (again.getModeBox().getSelectedId(), id);
    }

    // In the program's look, every text reads on the dark panel.
    ApplicationLooks looks;
    options.sendLookAndFeelChange();
    const auto image = ui::paintComponent (options);
    ui::saveImage (image, "performance-options.png");
    EXPECT_TRUE (ui::pixelIs (image, 500, 300, panelColour));

    for (auto* text : { (juce::Component*) &options.getThreadsLabel(), (juce::Component*) &options.getModeNote() })
        EXPECT_GE (ui::strongestContrast (image, text->getBounds(), panelColour), 4.5);

    const auto sliderText = slider.getBounds().withWidth (80);
    EXPECT_GE (ui::strongestContrast (image, sliderText, slider.findColour (juce::Slider::textBoxBackgroundColourId)), 4.5);
    EXPECT_GE (ui::strongestContrast (image, modes.getBounds(), modes.findColour (juce::ComboBox::backgroundColourId)), 4.5);
}

// The slider's count less the audio thread is stored and reaches the
// player's workers at once; a typed count outside 1 to 16 is held to it.
TEST (PerformanceOptions, TheThreadCountTakesEffectAtOnce)
{
    OptionsRig rig (OptionsRig::Device::test);
    AdvancedOptions options (rig.data.get());
    auto& slider = options.getThreadSlider();
    auto& graph = *rig.core().getProcessingGraph();

    // The workers a process on these CPUs is given for a chosen count.
    auto affordable = [] (int chosen) { return (size_t) nodeplayer::getWorkerCountFor (nodeplayer::getUsableCpuCount(), chosen); };

    const struct
    {
        const char* typed;
        double shown;
        int stored;
    } cases[] = { { "4", 4.0, 3 }, { "1", 1.0, 0 }, { "20", 16.0, 15 }, { "0", 1.0, 0 }, { "-3", 1.0, 0 }, { "2", 2.0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        typeIntoSlider (slider, c.typed);
        EXPECT_EQ (slider.getValue(), c.shown);
        EXPECT_EQ (rig.settings.get().getIntValue ("NumberOfThreads", -1), c.stored);
        EXPECT_EQ (rig.core().getNumberOfThreads(), c.stored);
        EXPECT_EQ (graph.getPlayer().getNumThreads(), affordable (c.stored));
    }
}

// A mode is written to the settings file at once; the running graph keeps
// its kind of worker, and a graph built afterwards (the next start) runs the
// chosen one.
TEST (PerformanceOptions, TheModeIsStoredAtOnceAndTakenAtTheNextStart)
{
    OptionsRig rig (OptionsRig::Device::test);
    AdvancedOptions options (rig.data.get());
    auto& graph = *rig.core().getProcessingGraph();
    const auto running = graph.getPlayer().getThreadPoolKind();
    EXPECT_EQ (running, nodeplayer::ThreadPoolKind::realtime);

    const std::pair<int, const char*> choices[] = { { 2, "hybrid" }, { 3, "semaphore" }, { 1, "realtime" }, { 2, "hybrid" } };

    for (const auto& [id, text] : choices)
    {
        SCOPED_TRACE (text);
        options.getModeBox().setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (OptionsRig::storedSetting ("GraphThreadMode"), text);
        EXPECT_EQ (graph.getPlayer().getThreadPoolKind(), running);
    }

    DataModule::Ptr restarted { new DataModule (false) };
    EXPECT_EQ (restarted->getAudioCore()->getProcessingGraph()->getPlayer().getThreadPoolKind(), nodeplayer::ThreadPoolKind::hybrid);
}

// The stand-alone monitor is an empty panel; on the options page the options
// fill its top.
TEST (PerformanceMonitor, ShowsItsOptionsOnlyWhenAsked)
{
    OptionsRig rig (OptionsRig::Device::test);

    for (const bool showOptions : { false, true })
    {
        SCOPED_TRACE (showOptions ? "options shown" : "options hidden");
        PerformanceMonitor monitor (rig.data.get(), showOptions);
        EXPECT_EQ (monitor.getBounds(), juce::Rectangle<int> (0, 0, 600, 600));
        EXPECT_EQ (monitor.getOptionsPanel().isVisible(), showOptions);
        EXPECT_EQ (monitor.getOptionsPanel().getBounds(), juce::Rectangle<int> (0, 0, 600, 176));

        const auto image = ui::paintComponent (monitor);

        if (! showOptions)
        {
            EXPECT_EQ (ui::countInRow (image, 50, 0, 600, panelColour), 600);
            EXPECT_EQ (ui::countInColumn (image, 30, 0, 600, panelColour), 600);
        }
        else
        {
            EXPECT_LT (ui::countInRow (image, 46, 0, 600, panelColour), 600); // the slider
        }
    }
}

// A chain of the VST3 gain plug-in plays a sine from the device's input to
// its output while the user moves the count from 1 to 5 and back: every
// block comes out once, in order, with no step in the wave.
TEST (PerformanceOptions, TheSinePlaysOnWhileTheThreadCountChanges)
{
    OptionsRig rig (OptionsRig::Device::test);
    KS_REQUIRE_DEVICE (rig);
    auto& core = rig.core();

    auto chain = core.getChainManager()->createChain ("Sine");
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    chain->changeBusesLayout (stereo);
    auto gain = std::make_shared<PluginContainer> (testplugins::create (testplugins::Kind::gain), *rig.data);
    gain->setProcessorId (8100);
    chain->insertPlugin (gain, -1);

    auto& router = *core.getRouter();
    const auto id = (std::uint32_t) chain->getProcessorId();
    ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, id, 0, 0, false));
    ASSERT_TRUE (router.addConnection (id, AudioEngine::hardwareOutputNodeId, 0, 0, false));

    // The device thread plays the sine in and follows what comes out.
    std::mutex probeLock;
    SineProbe in, out;
    int blocksOut = 0;
    rig.behaviour().fillInputs = [&] (juce::AudioBuffer<float>& inputs) { in.fill (inputs); };
    rig.behaviour().watchOutputs = [&] (const juce::AudioBuffer<float>& outputs)
    {
        const std::lock_guard<std::mutex> l (probeLock);

        // Once the chain has started passing the sine on.
        if (blocksOut > 0 || outputs.getMagnitude (0, 0, outputs.getNumSamples()) > 0.0f)
        {
            out.measure (outputs, 0);
            ++blocksOut;
        }
    };

    auto* device = TestAudioDevice::getLastOpened();
    ASSERT_NE (device, nullptr);
    AdvancedOptions options (rig.data.get());
    core.resumeProcessing();
    device->setFreeRunning (true);
    ASSERT_TRUE (ui::pumpUntil ([&] { const std::lock_guard<std::mutex> l (probeLock); return blocksOut > 20; }, 10000));

    for (const auto count : { 1.0, 5.0, 1.0, 5.0, 1.0 })
    {
        options.getThreadSlider().setValue (count, juce::sendNotificationSync);
        const auto callbacks = device->getNumCallbacks();
        EXPECT_TRUE (ui::pumpUntil ([&] { return device->getNumCallbacks() > callbacks + 40; }, 10000));
    }

    device->setFreeRunning (false);
    core.suspendProcessing();

    const std::lock_guard<std::mutex> l (probeLock);
    EXPECT_GT (blocksOut, 200);
    EXPECT_NEAR (out.peak, 1.0f, 1.0e-3f);
    EXPECT_LT (out.largestStep, 3.0f * SineProbe::signalStep());
    EXPECT_EQ (core.getNumberOfThreads(), 0);
}
