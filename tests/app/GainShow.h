#pragma once

#include "project/ProjectRig.h"

// A show of `chains` stereo chains of `plugins` VST3 test gain plug-ins each,
// saved by the model as the program would save it, for tests that start the
// built program with a show of a given size.
namespace gainshow
{
inline juce::File make (const juce::File& file, int chains, int plugins)
{
    projecttest::ProjectRig rig;
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());

    for (int c = 0; c < chains; ++c)
    {
        auto chain = rig.data->getAudioCore()->getChainManager()->createChain ("Chain " + juce::String (c + 1));
        chain->changeBusesLayout (stereo);

        for (int p = 0; p < plugins; ++p)
        {
            std::shared_ptr<PluginContainer> plugin;
            rig.data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, chain.get());
            EXPECT_NE (plugin, nullptr);

            if (plugin != nullptr)
                chain->insertPlugin (plugin, -1);
        }
    }

    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (rig.project().doSaveProject (file, false, false));
    return file;
}
} // namespace gainshow
