/*
 * Puts the readers of the program's XML files through one shared test, which knows them only
 * through the Reader interface. The test has a good file written, loads it and notes the visible
 * state; then it overwrites the file with one damaged form after another, loads again and
 * compares. Messages collects what a refusal reports, so it is set up before the reader and
 * outlives it. Where a reader names an aside file, the damaged content is looked for there and not
 * at the original path.
 */
#include "DamagedXmlCorpus.h"

#include "storage/AppSettings.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "processors/plugins/HiddenPluginList.h"
#include "processors/plugins/PluginManager.h"
#include "processors/SnapshotRig.h"
#include "project/DataModule.h"
#include "project/files/FileFailure.h"
#include "project/ProjectLoadLogger.h"
#include "storage/SafeXmlFile.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestMidiPorts.h"

#include <gtest/gtest.h>

// Every reader of an XML file that comes from outside, run over the damaged
// corpus: each damaged file is refused with a message, without a crash, and
// leaves what the reader had loaded, and the file itself, as they were.
namespace
{
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

void writeTo (const juce::File& file, const juce::MemoryBlock& content)
{
    // replaceWithData deletes the file for no data; an empty file is meant.
    juce::FileOutputStream out (file);
    // A FileOutputStream on an existing file starts at its end, so the position goes back to 0 and
    // truncate cuts everything after it. Without that, a short damaged form would keep the tail of
    // the longer file before it. ASSERT_TRUE leaves only this helper; the calling test goes on.
    ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk()) << file.getFullPathName();
    ASSERT_TRUE (out.write (content.getData(), content.getSize())) << file.getFullPathName();
}

// Every way a reader tells the user: the debug log, the file-failure alert and
// the engine's message box.
struct Messages
{
    // The FileLogger writes a heading of its own when it is made, so the first take() is not empty
    // even if no reader said a word. The test therefore calls take() once before the damaged
    // files.
    Messages() : logFile (juce::File::createTempFile ("log")), logger (logFile, {}, 0)
    {
        // Logger and alert hook are globals shared with other tests; both old values are kept so
        // that the destructor can put them back.
        previousLogger = debugLogger;
        debugLogger = &logger;
        previousAlert = FileFailure::showAlert;
        // The lambda holds this, so the object must stay where it is until the destructor has
        // replaced the hook.
        FileFailure::showAlert = [this] (const juce::String& title, const juce::String& message) { alerts.add (title + ": " + message); };
    }

    ~Messages()
    {
        // The destructor body runs before the members go, so the global stops pointing at logger
        // while logger still exists.
        debugLogger = previousLogger;
        FileFailure::showAlert = previousAlert;
        logFile.deleteFile();
    }

    void attach (AudioCore& core)
    {
        // The core keeps a callback into this object and nothing takes it out again, so the
        // Messages object has to outlive the core.
        core.showMessage = [this] (const juce::String& title, const juce::String& message) { alerts.add (title + ": " + message); };
    }

    // What was told since the last call.
    juce::StringArray take()
    {
        // The log file only grows, so the new part is what lies beyond the length seen last time:
        // after a call that saw 120 characters, the next one returns the text from character 120
        // on. Blank lines are dropped, since one of them would otherwise pass for a message.
        // Alerts follow the log lines, whatever order they came in.
        juce::StringArray told;
        told.addLines (logFile.loadFileAsString().substring (logLength));
        told.removeEmptyStrings();
        logLength = logFile.loadFileAsString().length();
        told.addArray (alerts);
        alerts.clear();
        return told;
    }

    // Declared before logger because members are built in this order and logger is constructed
    // from this file.
    juce::File logFile;
    juce::FileLogger logger;
    // Counted in characters of the decoded text, not in bytes, to match substring().
    int logLength = 0;
    juce::StringArray alerts;
    juce::FileLogger* previousLogger = nullptr;
    std::function<void (const juce::String&, const juce::String&)> previousAlert;
};

struct TestFolder
{
    // createTempFile only picks an unused path and creates nothing, so the folder has to be made
    // here.
    TestFolder() { EXPECT_TRUE (file.createDirectory()); }
    ~TestFolder() { file.deleteRecursively(); }

    juce::File file { juce::File::createTempFile ("xml-readers") };
};

// One reader: where it looks, a file the program wrote for it, and what the
// user would see of what it loaded.
struct Reader
{
    virtual ~Reader() = default;
    virtual juce::File file() = 0;
    // Must run before the first load(). It returns the bytes as they are on disk, from which the
    // damaged forms are derived.
    virtual juce::MemoryBlock writeGood() = 0;
    // True when the file was taken.
    virtual bool load() = 0;
    // Compared before and after each refusal. With the empty default the comparison holds
    // trivially, so such a reader is judged by load(), the message and the kept file alone.
    virtual juce::String state() { return {}; }
    // Settings files that a later save would replace are moved aside under
    // this name when refused, so that no save can overwrite them.
    virtual juce::String asideName() { return {}; }
    // For readers whose messages go through a callback of their own object and not through the
    // global log or alert hook.
    virtual void tellTo (Messages&) {}
    // Damaged forms that only this kind of reader meets.
    virtual std::vector<DamagedXmlCorpus::Case> ownCases() { return {}; }
};

// A settings file of the framework's: read when opened, written again by the
// next save. The framework turns each stored element back into one line of
// text, and its writer crashed on an element right after text.
struct SettingsFileReader : Reader
{
    std::vector<DamagedXmlCorpus::Case> ownCases() override
    {
        // The apostrophe before AudioDeviceState is the text in question. The document is
        // well-formed, so a reader cannot rely on the parser to turn it down.
        const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"AudioMidiSettings\">\n"
                                 "    <AudioMidiSettings>'<AudioDeviceState deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                 "audioInputDeviceName=\"system\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\"/></AudioMidiSettings>\n  </VALUE>\n</PROPERTIES>\n");
        return { { "an element right after text in a stored value", { text.toRawUTF8(), text.getNumBytesAsUTF8() } } };
    }
};

struct ChainFileReader : Reader
{
    ChainFileReader()
    {
        // The chain and its gain of 0.3 exist before anything is loaded, which gives saveToFile
        // something to write and state() a value to show.
        chain = rig.makeChain ("Keys");
        rig.addGain (chain.get(), 0.3f);
    }

    juce::File file() override { return folder.file.getChildFile ("keys.chain"); }

    juce::MemoryBlock writeGood() override
    {
        EXPECT_TRUE (chain->saveToFile (file()));
        return contentOf (file());
    }

    bool load() override { return chain->loadFromFile (file()); }

    juce::String state() override
    {
        // Processor ids are part of the text, so a chain that was emptied and rebuilt during a
        // refused load would show even if its parameter values came out the same.
        juce::String look = chain->getName();

        for (int i = 0; i < chain->getNumPlugins(); ++i)
            look << " " << chain->getPlugin (i)->getProcessorId() << ":" << SnapshotRig::parameter (*chain->getPlugin (i), 0)->getValue();

        return look;
    }

    // Declared before chain, so the chain is released while the rig it was made from still exists.
    SnapshotRig rig;
    std::shared_ptr<ProcessorChain> chain;
    TestFolder folder;
};

// The engine on the test device, with labelled and virtual channels.
struct EngineRig
{
    EngineRig()
    {
        // The device type has to be registered before initialise can open "Test Device" by name;
        // initialise returns an error text, empty on success.
        core().addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 4));
        EXPECT_TRUE (core().initialise (2, 4, nullptr, false, "Test Device").isEmpty());
        core().setInputLabel (0, "Kick");
        core().setOutputLabel (1, "Wedge");
        // Any question is answered with no at once, so that no dialog can hold up the test.
        core().askYesNo = [] (const juce::String&, const juce::String&) { return false; };
        // Lets messages already posted by the set-up be delivered now and not in the middle of a
        // later comparison.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    AudioCore& core() { return *data->getAudioCore(); }

    juce::String channels()
    {
        // Joins the labels with the properties the engine itself would store, so a refused import
        // that changed only one of the two still shows.
        juce::ValueTree tree ("AudioMidiHardware");
        core().writeIODeviceProperties (tree);
        return core().getInputLabels().joinIntoString ("|") + " / " + core().getOutputLabels().joinIntoString ("|") + " "
               + tree.toXmlString();
    }

    DataModule::Ptr data { new DataModule (false) };
};

struct ChannelSetupReader : Reader
{
    juce::File file() override { return folder.file.getChildFile ("stage.xml"); }

    juce::MemoryBlock writeGood() override
    {
        EXPECT_TRUE (engine.core().exportChannelSetup (file()));
        return contentOf (file());
    }

    bool load() override { return engine.core().importChannelSetup (file()); }
    juce::String state() override { return engine.channels(); }
    // The channel setup import reports through the core's showMessage, which the global hooks do
    // not cover.
    void tellTo (Messages& messages) override { messages.attach (engine.core()); }

    EngineRig engine;
    TestFolder folder;
};

struct LabelsReader : Reader
{
    // The engine chooses this path, so no TestFolder is used and the test itself has to delete the
    // file.
    juce::File file() override { return AudioCore::getDefaultLabelsFile ("DefaultAudioLabels.xml"); }

    juce::MemoryBlock writeGood() override
    {
        EXPECT_TRUE (engine.core().saveDefaultUserLabels());
        return contentOf (file());
    }

    bool load() override { return engine.core().loadDefaultUserLabels(); }
    juce::String state() override { return engine.channels(); }

    EngineRig engine;
};

struct MidiDeviceSetupReader : Reader
{
    MidiDeviceSetupReader()
    {
        // The ports must be there before createDevicesForAllPorts, which makes devices for the
        // ports it finds.
        ports->addInput ("Keys");
        ports->addOutput ("Synth");
        handler.createDevicesForAllPorts();
        handler.addNewInputDevice();
    }

    juce::File file() override { return MidiHandler::getSettingsFile ("DefaultMidiDeviceSetup.xml"); }
    juce::String asideName() override { return "DefaultMidiDeviceSetup.refused.xml"; }

    juce::MemoryBlock writeGood() override
    {
        EXPECT_TRUE (handler.saveDefaultSetup());
        return contentOf (file());
    }

    bool load() override { return handler.loadDefaultSetup(); }

    juce::String state() override
    {
        juce::ValueTree tree ("MidiDeviceSetup");
        handler.storeDeviceSetup (tree);
        return tree.toXmlString();
    }

    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    // Declared last because it is built from the router of data and from ports, and so it is also
    // destroyed before them.
    MidiHandler handler { data->getAudioCore()->getRouter(), ports };
};

struct ProjectLoadLogReader : Reader
{
    juce::File file() override { return getSettingsFolderFile (ProjectLoadLogger::fileName); }

    juce::MemoryBlock writeGood() override
    {
        ProjectLoadLogger writer;
        writer.begin();
        // The writer goes away without marking the load as finished. A later begin() then returns
        // this action, which is how load() recognises a file that was taken.
        writer.setLastAction ("Loading plugin Reverb");
        return contentOf (file());
    }

    bool load() override { return ProjectLoadLogger().begin() == "Loading plugin Reverb"; }
};

struct SettingsStoreReader : SettingsFileReader
{
    juce::File file() override { return getSettingsFolderFile ("settings.xml"); }
    juce::String asideName() override { return "settings.refused.xml"; }

    juce::MemoryBlock writeGood() override
    {
        auto store = createSettingsStore();
        store->setValue ("LastProject", "show.kst");
        EXPECT_TRUE (store->saveIfNeeded());
        return contentOf (file());
    }

    bool load() override
    {
        // As at start-up: open, mark as running, save.
        auto store = createSettingsStore();
        // Read before the save below. That save is the risky step: it writes to the path of the
        // refused file, whose bytes survive only if they were moved aside first.
        const bool taken = store->getValue ("LastProject") == "show.kst";
        store->setValue ("APPRUNNING", true);
        store->saveIfNeeded();
        return taken;
    }
};

struct AudioSettingsReader : SettingsFileReader
{
    juce::File file() override { return getSettingsFolderFile ("AudioMidiSettings.xml"); }
    juce::String asideName() override { return "AudioMidiSettings.refused.xml"; }

    juce::MemoryBlock writeGood() override
    {
        engine.data->saveAudioMidiSettings();
        return contentOf (file());
    }

    bool load() override
    {
        engine.data->loadAudioMidiSettings();
        // loadAudioMidiSettings gives no result here, so an existing aside file is the sign of a
        // refusal. This works only because the test deletes that file after each case; a leftover
        // would make a good load look refused.
        const bool taken = ! file().getSiblingFile (asideName()).exists();
        engine.data->saveAudioMidiSettings();
        return taken;
    }

    EngineRig engine;
};

struct PluginListReader : SettingsFileReader
{
    juce::File file() override { return getSettingsFolderFile (PluginManager::pluginListFileName); }
    juce::String asideName() override { return "PluginsX64.refused.xml"; }

    juce::MemoryBlock writeGood() override
    {
        {
            // The inner block ends the manager's life, and with it the list gets written, before
            // contentOf reads the file. The list is cleared first because load() expects exactly
            // one type.
            PluginManager manager (*data);
            manager.getKnownPlugins().clear();
            manager.getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
        }

        return contentOf (file());
    }

    // The manager reads the list when it is made and writes it when it goes.
    bool load() override { return PluginManager (*data).getKnownPlugins().getNumTypes() == 1; }

    DataModule::Ptr data { new DataModule (false) };
};

struct HiddenPluginsReader : Reader
{
    juce::File file() override { return getSettingsFolderFile (PluginManager::hiddenPluginsFileName); }
    juce::String asideName() override { return "HiddenPlugins.refused.xml"; }

    juce::MemoryBlock writeGood() override
    {
        juce::ValueTree tree ("HiddenPlugins");
        // The one entry that load() asks for; a refused file yields a list without it.
        tree.appendChild (juce::ValueTree ("Plugin", { { "plugid", "/usr/lib/lv2/hidden.lv2" } }), nullptr);
        juce::String error;
        EXPECT_TRUE (SafeXmlFile::writeValueTree (tree, file(), error)) << error;
        return contentOf (file());
    }

    bool load() override { return HiddenPluginList (file()).contains ("/usr/lib/lv2/hidden.lv2"); }
};

struct NamedReader
{
    const char* name;
    // A factory and not a finished reader, so the engine or folder behind a reader comes into
    // being only inside its own test, after Messages has taken over the log.
    std::function<std::unique_ptr<Reader>()> make;
};

// GoogleTest finds this by argument type and prints the name in failures; otherwise it would dump
// the raw bytes of the struct.
void PrintTo (const NamedReader& reader, std::ostream* out)
{
    *out << reader.name;
}

template <typename ReaderType>
NamedReader readerOf (const char* name)
{
    return { name, [] { return std::make_unique<ReaderType>(); } };
}

class DamagedXmlFiles : public ::testing::TestWithParam<NamedReader>
{
};
} // namespace

TEST_P (DamagedXmlFiles, AreRefusedWithAMessageAndChangeNothing)
{
    // Declared before the reader, so it catches what the reader says while it is built and is
    // destroyed after it.
    Messages messages;
    auto reader = GetParam().make();
    reader->tellTo (messages);

    const auto good = reader->writeGood();
    ASSERT_FALSE (good.isEmpty());
    // Without a good file that is taken, the refusals below would prove nothing.
    ASSERT_TRUE (reader->load()) << messages.take().joinIntoString ("\n");
    // Throws away the log heading and anything the good load said, so they cannot count as the
    // message for the first damaged file.
    messages.take();

    const auto before = reader->state();
    const auto file = reader->file();
    // An empty File means the damaged file is expected to stay in place; deleteFile on it further
    // down does nothing.
    const auto aside = reader->asideName().isNotEmpty() ? file.getSiblingFile (reader->asideName()) : juce::File();

    auto cases = DamagedXmlCorpus::makeCases (good);

    for (auto& own : reader->ownCases())
        cases.push_back (std::move (own));

    for (const auto& damaged : cases)
    {
        // Written anew for each case, because the load before may have moved the file aside or
        // saved a new one over it.
        writeTo (file, damaged.content);

        EXPECT_FALSE (reader->load()) << damaged.what;
        EXPECT_FALSE (messages.take().isEmpty()) << damaged.what;
        EXPECT_EQ (reader->state(), before) << damaged.what;

        // The damaged file is still there, byte for byte, for the user to look at.
        const auto kept = aside != juce::File() ? aside : file;
        EXPECT_TRUE (contentOf (kept) == damaged.content) << damaged.what;
        aside.deleteFile();
    }

    // And the reader still takes the good file afterwards.
    writeTo (file, good);
    EXPECT_TRUE (reader->load());
    file.deleteFile();
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P (EveryXmlReader, DamagedXmlFiles,
                          ::testing::Values (readerOf<ChainFileReader> ("ChainFile"),
                                             readerOf<ChannelSetupReader> ("ChannelSetup"),
                                             readerOf<LabelsReader> ("Labels"),
                                             readerOf<MidiDeviceSetupReader> ("MidiDeviceSetup"),
                                             readerOf<ProjectLoadLogReader> ("ProjectLoadLog"),
                                             readerOf<SettingsStoreReader> ("SettingsStore"),
                                             readerOf<AudioSettingsReader> ("AudioSettings"),
                                             readerOf<PluginListReader> ("PluginList"),
                                             readerOf<HiddenPluginsReader> ("HiddenPlugins")),
                          [] (const ::testing::TestParamInfo<NamedReader>& info) { return info.param.name; });
