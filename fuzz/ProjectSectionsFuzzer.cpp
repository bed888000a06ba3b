#include "storage/AppSettings.h"
#include "cues/CueFactory.h"
#include "cues/CueGroup.h"
#include "cues/audio/AudioCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "project/files/FileFailure.h"
#include "project/files/ProjectStream.h"
#include "storage/SafeValueTreeFile.h"

#include "RunFolder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// Feeds arbitrary projects to the project's own load: each input is read as a
// binary value tree, made the root of a project file and opened as the user
// would open it, so every section reader runs in the load's order (hardware,
// settings, plug-ins, chains, tempo, global snapshots, cue lists,
// controllers, the last state). Then every cue of every list is fired and
// stepped for a while, and the rig is closed again, so that the next input
// starts from an empty one and what a load left behind is torn down.
//
// OSC destinations are pointed at the loopback address before the load: a
// fired send cue must not send to wherever an input says.
//
// With KESTRUM_PROJECT_SEEDS set to a folder, it writes its seed projects
// there instead (a project of every cue type, one of every section) and exits.
namespace
{
DataModule* data = nullptr;
juce::ScopedJuceInitialiser_GUI* framework = nullptr;  // held here so leak checks see it reachable
juce::File workFolder;

void keepOscOnLoopback (juce::ValueTree tree, int depth)
{
    if (depth > 64)
        return;

    if (tree.hasProperty ("ip"))
        tree.setProperty ("ip", "127.0.0.1", nullptr);

    for (auto child : tree)
        keepOscOnLoopback (child, depth + 1);
}

// A second of a sine, for the audio cues of the seeds to play.
juce::File writeSeedAudio()
{
    const auto file = workFolder.getChildFile ("cue.wav");

    if (file.existsAsFile())
        return file;

    juce::AudioBuffer<float> samples (2, 48000);

    for (int i = 0; i < samples.getNumSamples(); ++i)
        samples.setSample (i % 2, i, 0.25f * std::sin ((float) i * 0.05f));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());

    return file;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto& project = *data->getProject();
    juce::String error;

    SafeValueTreeFile::write (ProjectStream::create (*data, {}), folder.getChildFile ("empty.rack2"), error);

    auto* list = data->getCueListManager()->addCueList();

    for (const auto& type : CueFactory::getTypeTable())
    {
        if (auto* cue = CueFactory::createCue (type.typeId))
        {
            if (auto* audio = dynamic_cast<AudioCue*> (cue))
            {
                audio->setAudioFile (*data, writeSeedAudio().getFullPathName());
                audio->setLooping (true);
            }

            list->insertCue (cue, list->getNumChildren(), true);
        }
    }

    data->getAudioCore()->getChainManager()->createChain ("Chain");
    SafeValueTreeFile::write (ProjectStream::create (*data, {}), folder.getChildFile ("every-cue.rack2"), error);
    project.closeProject();
}

void fireEveryCue()
{
    auto* manager = data->getCueListManager();

    for (int i = 0; i < manager->getNumCueLists(); ++i)
        if (auto* list = manager->getCueList (i))
            for (int c = 0; c < list->getNumChildren(); ++c)
                list->fireCue (list->getChild (c), false);

    // The timer thread steps the cues and hands their actions to this thread.
    auto* messages = juce::MessageManager::getInstance();

    for (int step = 0; step < 10; ++step)
    {
        messages->runDispatchLoopUntil (5);

        auto running = 0;

        for (int i = 0; i < manager->getNumCueLists(); ++i)
            running += manager->getCueList (i)->getNumRunningCues();

        if (running == 0)
            break;
    }

    manager->stopAllCues();
    messages->runDispatchLoopUntil (1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Settings, logs and the project files in a folder of the run's own,
    // never the user's, gone when the run ends; in memory where there is a
    // place for it (TMPDIR unset), as every input is written out (and synced)
    // once.
    workFolder = juce::File (makeRunFolder ("fuzz"));

    setenv ("XDG_CONFIG_HOME", workFolder.getFullPathName().toRawUTF8(), 1);
    setenv ("HOME", workFolder.getFullPathName().toRawUTF8(), 1);
    // What the framework keeps in the temporary folder for the process's
    // life (the LV2 host's copies of the LV2 vocabulary files) goes with the folder too.
    setenv ("TMPDIR", workFolder.getFullPathName().toRawUTF8(), 1);
    setenv ("JACK_NO_START_SERVER", "1", 1);

    // The framework, the settings and the rig live as long as the process and
    // are never torn down: the rig's threads and timers would outlast a
    // framework destroyed at exit.
    framework = new juce::ScopedJuceInitialiser_GUI();
    appSettings = createSettingsStore().release();
    settings::setValue ("silentProjectLoad", true);

    ProjectDialogs::warn = [] (const juce::String&, const juce::String&) {};
    ProjectDialogs::askYesNo = [] (const juce::String&, const juce::String&) { return false; };
    ProjectDialogs::askYesNoCancel = [] (const juce::String&, const juce::String&) { return ProjectDialogs::Answer::no; };
    ProjectDialogs::confirm = [] (const juce::String&, const juce::String&) { return false; };
    ProjectDialogs::showProgress = [] (const juce::String&) {};
    FileFailure::showAlert = [] (const juce::String&, const juce::String&) {};

    data = new DataModule (false);
    data->incReferenceCount();

    if (const auto* seeds = std::getenv ("KESTRUM_PROJECT_SEEDS"))
    {
        writeSeeds (juce::File (seeds));
        removeRunFolders();
        std::_Exit (0);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* bytes, size_t size)
{
    juce::String error;
    const auto input = SafeValueTreeFile::readFromData (bytes, size, error);

    if (! input.isValid())
        return 0;

    // Whatever the input's root is called, it is opened as a project.
    juce::ValueTree root (ProjectStream::rootType);
    root.copyPropertiesAndChildrenFrom (input, nullptr);
    keepOscOnLoopback (root, 0);

    const auto file = workFolder.getChildFile ("input.rack2");

    if (! SafeValueTreeFile::write (root, file, error))
        return 0;

    auto& project = *data->getProject();

    if (project.closeProject (file))
        fireEveryCue();

    // The rig's own reset, without the close's wait for the user interface.
    project.doCloseProject();
    return 0;
}
