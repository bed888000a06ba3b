// Making processors: a chain of 4 VST3 gain plug-ins created through the model
// (the chain, the plug-ins' instances and their containers), against the same
// with the earlier way of making each processor's MIDI panic free of
// allocation added back: every note of every channel queued into a keyboard
// state one at a time. The ratio is what that reservation cost each chain;
// rounds alternate the two, and medians are printed.
//
//   ProcessorCreationBench [--quick]
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestPlugins.h"

#include "BenchEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <vector>

namespace
{
constexpr int pluginsPerChain = 4;
constexpr int chainsPerRound = 8;

// The earlier reservation, as each processor's MIDI properties made it.
void reserveByQueuingEveryNote (juce::MidiKeyboardState& keyboard)
{
    juce::MidiBuffer everyNote, sink;

    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            everyNote.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 1), 0);

    keyboard.processNextMidiBuffer (everyNote, 0, 1, false);
    keyboard.allNotesOff (0);
    keyboard.processNextMidiBuffer (sink, 0, 1, true);
}

// Milliseconds per chain.
double makeChains (DataModule& data, bool withEarlierReservation)
{
    const auto gain = testplugins::describe (testplugins::Kind::gain);
    std::vector<juce::MidiKeyboardState> keyboards (withEarlierReservation ? chainsPerRound * (pluginsPerChain + 1) : 0);
    size_t nextKeyboard = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int c = 0; c < chainsPerRound; ++c)
    {
        auto chain = data.getAudioCore()->getChainManager()->createChain ("Chain " + juce::String (c + 1));

        if (withEarlierReservation)
            reserveByQueuingEveryNote (keyboards[nextKeyboard++]);

        for (int p = 0; p < pluginsPerChain; ++p)
        {
            std::shared_ptr<PluginContainer> plugin;
            data.addPlugin (plugin, gain, 0, false, chain.get());
            chain->insertPlugin (plugin, -1);

            if (withEarlierReservation)
                reserveByQueuingEveryNote (keyboards[nextKeyboard++]);
        }
    }

    return (juce::Time::getMillisecondCounterHiRes() - start) / chainsPerRound;
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const int rounds = environment.quick ? 1 : 9;
    std::vector<double> now, earlier, ratios;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        DataModule::Ptr data { new DataModule (false) };
        makeChains (*data, false); // warm-up: the plug-in's module is loaded once

        for (int r = 0; r < rounds; ++r)
        {
            now.push_back (makeChains (*data, false));
            earlier.push_back (makeChains (*data, true));
            ratios.push_back (earlier.back() / now.back());
        }
    }

    double load[3] {};
    getloadavg (load, 3);
    std::printf ("Chain of %d VST3 gain plug-ins created through the model (%d cores, load average %.1f, %d rounds)\n",
                 pluginsPerChain, juce::SystemStats::getNumCpus(), load[0], rounds);
    std::printf ("  now:                                     %.3f ms per chain\n", BenchEnvironment::median (now));
    std::printf ("  with the earlier panic reservation added: %.3f ms per chain\n", BenchEnvironment::median (earlier));
    std::printf ("  earlier / now (median of round ratios):   %.2f\n", BenchEnvironment::median (ratios));
    return 0;
}
