/*
 * Checks how the plug-in manager loads, searches, changes and writes its lists. A typical test
 * puts a list file in the settings folder, builds a model whose manager reads that file, and then
 * compares the manager's answers with its own expectations and with the file read back from disk.
 * The known list is written when the manager is destroyed, so tests of that write hold the model
 * in an inner scope and read the file after it. The settings folder is shared by the tests, so the
 * fixture empties it of their files first. The LV2 types are scanned once and used by index.
 */
#include "storage/AppSettings.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <limits>

// The plug-in manager against real files in the test's own settings folder
// with real LV2 plug-ins from the Debian packages in /usr/lib/lv2 and the
// project's own VST3 test plug-ins.

namespace
{
juce::File settingsFile (const juce::String& name) { return getSettingsFolderFile (name); }

// "PluginsX64.xml" as the plug-in manager window and earlier runs leave it.
void writePluginListFile (const juce::KnownPluginList* known, const juce::StringPairArray& otherValues = {})
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    juce::PropertiesFile file (settingsFile (PluginManager::pluginListFileName), options);
    // Constructing the PropertiesFile has already loaded what is on disk. Without the clear, keys
    // from an earlier write in the same test would survive next to the new ones.
    file.clear();

    if (known != nullptr)
        if (auto xml = known->createXml())
            file.setValue ("KnownPluginList", xml->toString());

    // Set after the list, so an entry named "KnownPluginList" takes the place of the one from
    // `known`. Tests that need a raw or broken list pass null for `known` and give the text here.
    for (const auto& key : otherValues.getAllKeys())
        file.setValue (key, otherValues[key]);

    // A fatal assertion leaves just this helper: the calling test is marked as failed but runs on.
    ASSERT_TRUE (file.saveIfNeeded());
}

// Opens the file anew at each call, so the answer is what is on disk now and not what a living
// manager holds in memory. A missing key gives an empty string.
juce::String readPluginListValue (const juce::String& key)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.ignoreCaseOfKeyNames = false;
    return juce::PropertiesFile (settingsFile (PluginManager::pluginListFileName), options).getValue (key);
}

// A few real LV2 types, scanned once per test binary.
const juce::Array<juce::PluginDescription>& lv2Types()
{
    // The static is filled by calling the lambda at the first use, so later calls return the same
    // array in the same order. Tests rely on that: an index names the same type throughout a run.
    static const auto types = []
    {
        juce::Array<juce::PluginDescription> result;
        juce::LV2PluginFormat format;

        for (const auto& uri : format.searchPathsForPlugins ({}, true, false))
        {
            if (! uri.contains ("/mda/"))
                continue;

            // `found` deletes its descriptions at the end of the pass, so the result stores copies
            // of them.
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, uri);

            for (auto* type : found)
                result.add (*type);

            // Six are enough because the tests use the indexes 0 to 5. The check comes after a
            // whole URI's types were added, so the array may hold more than six.
            if (result.size() >= 6)
                break;
        }

        return result;
    }();

    return types;
}

// A copy of a test plug-in's bundle in the given folder (under its own name,
// which the module inside must match), scanned as the scanner would scan it.
juce::PluginDescription copyAndScanBundle (testplugins::Kind kind, const juce::File& folder)
{
    const auto copy = folder.getChildFile (testplugins::getBundle (kind).getFileName());

    // A failed copy gives an empty description, as does a scan that finds nothing. Callers notice
    // either by the empty fileOrIdentifier.
    if (! folder.createDirectory() || ! testplugins::getBundle (kind).copyDirectoryTo (copy))
        return {};

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, copy.getFullPathName());
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

// Builds a description by hand, without scanning a plug-in, so the bundle can be an empty folder.
// The uid ends up in hexadecimal at the end of the identifier string: 0x2a gives "...-2a".
juce::PluginDescription makeVst3Type (const juce::String& name, const juce::File& bundle, int uid)
{
    juce::PluginDescription type;
    type.name = type.descriptiveName = name;
    type.pluginFormatName = "VST3";
    type.fileOrIdentifier = bundle.getFullPathName();
    type.uniqueId = type.deprecatedUid = uid;
    type.manufacturerName = "Kestrum Tests";
    return type;
}

class PluginManagerTest : public ::testing::Test
{
protected:
    // Runs before each test and removes the files that an earlier test, or a run that was cut
    // short, may have left: both lists, their refused copies and the thumbnails. Managers read
    // these when they are built or asked, so a leftover would change the results.
    void SetUp() override
    {
        settingsFile (PluginManager::pluginListFileName).deleteFile();
        settingsFile (PluginManager::hiddenPluginsFileName).deleteFile();
        settingsFile ("PluginsX64.refused.xml").deleteFile();
        settingsFile ("HiddenPlugins.refused.xml").deleteFile();
        settingsFile (PluginManager::thumbnailFolderName).deleteRecursively();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can index the
        // types up to 5 without a check of their own.
        ASSERT_GE (lv2Types().size(), 6) << "mda-lv2 is not installed (scripts/install-deps.sh)";
    }

    // The new model's manager reads the plug-in list as it is built, so a test that wants a
    // certain list must write the file before this call.
    DataModule::Ptr makeModel() { return new DataModule (false); }
};
} // namespace

//==============================================================================
TEST_F (PluginManagerTest, LoadingDropsTypesWhosePluginIsGoneAndDestructionWritesTheList)
{
    const auto folder = juce::File::createTempFile ("bundles");
    ASSERT_TRUE (folder.createDirectory());
    // The two bundles get separate folders so that one can be deleted later while the other stays
    // loadable.
    const auto present = copyAndScanBundle (testplugins::Kind::gain, folder.getChildFile ("present"));
    const auto gone = copyAndScanBundle (testplugins::Kind::latency, folder.getChildFile ("gone"));
    ASSERT_TRUE (present.fileOrIdentifier.isNotEmpty() && gone.fileOrIdentifier.isNotEmpty());

    juce::KnownPluginList stored;
    stored.addType (lv2Types()[0]);
    stored.addType (present);
    stored.addType (gone);

    // A list copied from a system that hosts VST2: that format cannot be asked,
    // so its entry stays in the file, but nothing ever resolves to it.
    auto vst2 = present;
    // The copy keeps the ids of `present`. The different path is what stops the list from taking
    // it for the same type and replacing that entry.
    vst2.name = vst2.descriptiveName = "Old";
    vst2.pluginFormatName = "VST";
    vst2.fileOrIdentifier = "C:\\Program Files\\VSTPlugins\\Old.dll";
    stored.addType (vst2);
    writePluginListFile (&stored);

    // The order matters: the scan needed the bundle, the stored list names it, and it must be gone
    // before the model below loads that list.
    ASSERT_TRUE (folder.getChildFile ("gone").deleteRecursively());

    {
        auto model = makeModel();
        auto& known = model->getPluginManager()->getKnownPlugins();
        juce::StringArray names;

        for (const auto& type : known.getTypes())
            names.add (type.name);

        EXPECT_TRUE (names.contains (lv2Types()[0].name));
        EXPECT_TRUE (names.contains (present.name));
        EXPECT_TRUE (names.contains ("Old"));
        EXPECT_FALSE (names.contains (gone.name));

        // The entry is in the list, as checked above, yet both the exact and the loose lookup
        // refuse it because of its format.
        EXPECT_EQ (model->getPluginManager()->findPluginDescription ("Old", "VST"), nullptr);
        EXPECT_EQ (model->getPluginManager()->findPluginDescriptionLoose (vst2.createIdentifierString()), nullptr);

        // getKnownPlugins() returns a reference, so this changes the manager's own list. The type
        // is not yet in the file, which makes the moment of writing visible.
        known.addType (lv2Types()[1]);
        EXPECT_FALSE (readPluginListValue ("KnownPluginList").contains (lv2Types()[1].fileOrIdentifier))
            << "the known list is written when the manager goes, not before";
    }

    // The model has gone with the scope above, so the file now holds the manager's last state: the
    // type added in memory is there and the dropped one is not.
    const auto written = readPluginListValue ("KnownPluginList");
    EXPECT_TRUE (written.contains (lv2Types()[1].fileOrIdentifier));
    EXPECT_TRUE (written.contains (present.fileOrIdentifier));
    EXPECT_FALSE (written.contains (gone.fileOrIdentifier));

    folder.deleteRecursively();
}

TEST_F (PluginManagerTest, RecentPluginsLoadWithoutGaps)
{
    // Slot 0 is empty, slots 2 and 4 are missing, and slot 5 lies past the five that are kept (0
    // to 4). What remains is slot 1 followed by slot 3, closed up and in slot order.
    juce::StringPairArray values;
    values.set ("RecentPlugin0", "");
    values.set ("RecentPlugin1", "LV2-One-1-2");
    values.set ("RecentPlugin3", "VST3-Two-3-4");
    values.set ("RecentPlugin5", "VST3-Beyond-5-6");
    writePluginListFile (nullptr, values);

    auto model = makeModel();
    EXPECT_EQ (model->getPluginManager()->getRecentPlugins(), juce::StringArray ({ "LV2-One-1-2", "VST3-Two-3-4" }));
}

TEST_F (PluginManagerTest, DamagedOrHostileListFilesLeaveTheListEmpty)
{
    // A document type read from another file, whose entity would slip a known
    // type into the list (the framework's reader follows it).
    auto bundle = juce::File::createTempFile (".vst3");
    // The folder has to exist. Otherwise a leaked entry would be dropped because its plug-in is
    // gone, and the count of 0 below would prove nothing about the entity.
    ASSERT_TRUE (bundle.createDirectory());
    auto elsewhere = juce::File::createTempFile (".dtd");
    elsewhere.replaceWithText ("<!ENTITY list \"<VALUE name='KnownPluginList'><KNOWNPLUGINS><PLUGIN name='Leaked' format='VST3' file='"
                               + bundle.getFullPathName() + "' uniqueId='1' uid='1'/></KNOWNPLUGINS></VALUE>\">");

    // In order: a document cut off in the middle, a document type that pulls in the external file,
    // bytes that are no XML, and a well-formed file whose list value carries such a document type
    // as escaped text. The last one gets past the outer parse and must be stopped when the value
    // itself is parsed.
    const juce::StringArray contents {
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"KnownPluginList\"><KNOWNPLUGINS><PLUGIN name=",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES SYSTEM \"" + elsewhere.getFullPathName() + "\">\n<PROPERTIES>&list;</PROPERTIES>",
        juce::String::repeatedString ("\xff\xfe", 100),
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"KnownPluginList\" val=\"&lt;!DOCTYPE x [&lt;!ENTITY e SYSTEM &quot;"
            + elsewhere.getFullPathName() + "&quot;&gt;]&gt;&lt;KNOWNPLUGINS&gt;&amp;e;&lt;/KNOWNPLUGINS&gt;\"/></PROPERTIES>",
    };

    for (const auto& text : contents)
    {
        SCOPED_TRACE (text.substring (0, 60));
        const auto file = settingsFile (PluginManager::pluginListFileName);
        ASSERT_TRUE (file.replaceWithText (text));

        // A new model per text, since the list is read as the manager is built. It is destroyed at
        // the end of the pass, and the next pass replaces whatever file it left.
        auto model = makeModel();
        EXPECT_EQ (model->getPluginManager()->getKnownPlugins().getNumTypes(), 0);
    }

    elsewhere.deleteFile();
    bundle.deleteRecursively();
}

TEST_F (PluginManagerTest, ARefusedListFileIsKeptAsideNotOverwritten)
{
    const auto file = settingsFile (PluginManager::pluginListFileName);
    const juce::String damaged = "<PROPERTIES><VALUE name=\"KnownPluginList\"><KNOWNPLUGINS>";
    ASSERT_TRUE (file.replaceWithText (damaged));

    {
        auto model = makeModel();
        // Gives the manager something to write when the scope ends, so the test sees both results:
        // the damaged text unchanged in the refused file and a readable new list under the normal
        // name.
        model->getPluginManager()->getKnownPlugins().addType (lv2Types()[0]);
    }

    EXPECT_EQ (settingsFile ("PluginsX64.refused.xml").loadFileAsString(), damaged);
    EXPECT_TRUE (readPluginListValue ("KnownPluginList").contains (lv2Types()[0].fileOrIdentifier));
}

TEST_F (PluginManagerTest, AListTheScannerWroteMeanwhileIsNeverOverwritten)
{
    // Three lists are in play. The file starts with type 0, the manager adds type 1 in memory, and
    // the scanner stores types 0 and 2. At the end the file must hold type 2 and not type 1, so
    // the scanner's version wins over the manager's.
    juce::KnownPluginList before;
    before.addType (lv2Types()[0]);
    writePluginListFile (&before);

    juce::KnownPluginList scanned;
    scanned.addType (lv2Types()[0]);
    scanned.addType (lv2Types()[2]);

    {
        auto model = makeModel();
        auto& manager = *model->getPluginManager();
        manager.getKnownPlugins().addType (lv2Types()[1]);

        // A scanner that outlived its window writes its list now.
        ASSERT_TRUE (PluginListFile::update (PluginListFile::getDefaultFile(), [&] (juce::PropertiesFile& file)
                                             { file.setValue (PluginListFile::knownListKey, scanned.createXml().get()); }));

        // Noting a recent plug-in writes that value alone, not the list read earlier.
        juce::String error;
        // Creating a container notes the type as recent and writes that at once, while the manager
        // still holds its outdated list. The two checks below show that the recent entry arrived
        // and the scanner's type 2 survived.
        auto container = manager.createPluginContainer (lv2Types()[0], 48000.0, 256, error);
        ASSERT_NE (container, nullptr) << error;
        EXPECT_TRUE (readPluginListValue ("KnownPluginList").contains (lv2Types()[2].fileOrIdentifier));
        EXPECT_EQ (readPluginListValue ("RecentPlugin0"), lv2Types()[0].createIdentifierString());
    }

    const auto written = readPluginListValue ("KnownPluginList");
    EXPECT_TRUE (written.contains (lv2Types()[2].fileOrIdentifier)) << "the scanner's list was overwritten";
    EXPECT_FALSE (written.contains (lv2Types()[1].fileOrIdentifier));
}

TEST_F (PluginManagerTest, AListThatCannotBeReadLeavesTheOneInMemory)
{
    juce::KnownPluginList stored;
    stored.addType (lv2Types()[0]);
    stored.addType (lv2Types()[1]);
    writePluginListFile (&stored);

    auto model = makeModel();
    auto& manager = *model->getPluginManager();
    ASSERT_EQ (manager.getKnownPlugins().getNumTypes(), 2);

    // The first value is well-formed XML with the wrong root element, the second is cut off.
    // Either way the reload must keep the two types it had instead of clearing them first.
    for (const auto* value : { "<OTHER/>", "<KNOWNPLUGINS><PLUGIN" })
    {
        SCOPED_TRACE (value);
        juce::StringPairArray values;
        values.set ("KnownPluginList", value);
        writePluginListFile (nullptr, values);

        manager.loadKnownPluginList();
        EXPECT_EQ (manager.getKnownPlugins().getNumTypes(), 2);
    }
}

//==============================================================================
TEST_F (PluginManagerTest, LookupsFindSavedPluginsByTheRightFields)
{
    auto bundle = juce::File::createTempFile (".vst3");
    // Loading drops types whose bundle does not exist, so the folder must be there before the
    // model is made.
    ASSERT_TRUE (bundle.createDirectory());

    juce::KnownPluginList stored;
    const auto lv2 = lv2Types()[0];
    const auto reverb = makeVst3Type ("Reverb", bundle, 0x2a);
    stored.addType (lv2);
    stored.addType (reverb);
    writePluginListFile (&stored);

    auto model = makeModel();
    auto& manager = *model->getPluginManager();

    struct Case
    {
        juce::String identifier;
        juce::String expectedName; // empty: nothing found
    };

    // The loose lookup needs the format plus either the name or the unique id. "VST3-Other-0-2a"
    // has the wrong name, but its last part is the 0x2a given to Reverb, so it matches.
    // "VST3-Other-0-0" shares nothing but the format and finds nothing.
    const Case cases[] = {
        { reverb.createIdentifierString(), "Reverb" },
        { lv2.createIdentifierString(), lv2.name },
        { "VST3-Reverb-0-0", "Reverb" },              // format and name
        { "VST3-Other-0-2a", "Reverb" },              // format and unique id
        { "LV2-Reverb-0-0", "" },                     // the name alone (the format is another type's)
        { "AU-Reverb-0-2a", "" },                     // a format this build does not host
        { "VST-Reverb-0-2a", "" },                    // VST2 names the same plug-in: missing here
        { "VST3-reverb-0-0", "" },                    // case matters
        { "VST3-Other-0-0", "" },                     // the format alone
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);
        auto found = manager.findPluginDescriptionLoose (c.identifier);

        // A null result becomes an empty string, so a miss compares equal to the empty expected
        // name.
        EXPECT_EQ (found != nullptr ? found->name : juce::String(), c.expectedName);
    }

    // The exact lookup wants both name and format, and compares both with their case.
    EXPECT_NE (manager.findPluginDescription ("Reverb", "VST3"), nullptr);
    EXPECT_EQ (manager.findPluginDescription ("reverb", "VST3"), nullptr);
    EXPECT_EQ (manager.findPluginDescription ("Reverb", "vst3"), nullptr);
    EXPECT_EQ (manager.findPluginDescription ("Reverb", "LV2"), nullptr);

    bundle.deleteRecursively();
}

//==============================================================================
TEST_F (PluginManagerTest, HiddenPluginsFollowTheFileAtTheNextCall)
{
    auto model = makeModel();
    auto& manager = *model->getPluginManager();
    const auto a = lv2Types()[0], b = lv2Types()[1];
    const auto file = settingsFile (PluginManager::hiddenPluginsFileName);

    // Replaces the whole file with one `plugin` child per id. The id is the type's
    // fileOrIdentifier, not its identifier string.
    auto writeHidden = [&file] (juce::StringArray ids)
    {
        juce::ValueTree tree ("HiddenPlugins");

        for (const auto& id : ids)
            tree.appendChild (juce::ValueTree ("plugin", { { "plugid", id } }), nullptr);

        ASSERT_TRUE (tree.createXml()->writeTo (file));
    };

    EXPECT_FALSE (manager.isPluginHidden (a)) << "no file, nothing hidden";

    writeHidden ({ a.fileOrIdentifier });
    EXPECT_TRUE (manager.isPluginHidden (a));
    EXPECT_FALSE (manager.isPluginHidden (b));

    // Rewritten in place to the same size: only the modification time differs.
    {
        // Swapping the id for as many "x" characters keeps the length of the file. The pause lets
        // the clock move on, so that the new modification time differs from the old one.
        const auto sameSize = file.loadFileAsString().replace (a.fileOrIdentifier, juce::String::repeatedString ("x", a.fileOrIdentifier.length()));
        juce::Thread::sleep (20);
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // A FileOutputStream opens an existing file with its position at the end. Without going
        // back to 0 the text would be appended and the size would change.
        out.setPosition (0);
        out.writeText (sameSize, false, false, nullptr);
    }
    // The stream was closed by the end of the scope above, so the new content is on disk before
    // the manager looks.
    EXPECT_FALSE (manager.isPluginHidden (a));

    writeHidden ({ a.fileOrIdentifier, b.fileOrIdentifier });
    EXPECT_TRUE (manager.isPluginHidden (a));
    EXPECT_TRUE (manager.isPluginHidden (b));

    // The comparison is case-sensitive: `b` is hidden at this point, but its upper-case spelling
    // is not.
    auto upperCase = b;
    upperCase.fileOrIdentifier = b.fileOrIdentifier.toUpperCase();
    EXPECT_FALSE (manager.isPluginHidden (upperCase));

    // The closing root tag is missing, so the file does not parse. `a` was hidden until now, which
    // shows that the earlier set is not kept when a read fails.
    ASSERT_TRUE (file.replaceWithText ("<HiddenPlugins><plugin plugid=\"" + a.fileOrIdentifier + "\"/>"));
    EXPECT_FALSE (manager.isPluginHidden (a)) << "a damaged file hides nothing";

    ASSERT_TRUE (file.deleteFile());
    EXPECT_FALSE (manager.isPluginHidden (b));
}

//==============================================================================
TEST_F (PluginManagerTest, ClearingThumbnailsAsksFirst)
{
    auto model = makeModel();
    auto& manager = *model->getPluginManager();
    const auto folder = settingsFile (PluginManager::thumbnailFolderName);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("VST3-1a2b.jpg").replaceWithText ("jpeg"));

    juce::StringArray questions;
    bool answer = false;
    // Stands in for the dialog. It captures `answer` by reference, so setting that variable later
    // changes the reply without installing a new callback.
    manager.askOkCancel = [&] (const juce::String& title, const juce::String& message)
    {
        questions.add (title + ": " + message);
        return answer;
    };

    manager.clearPluginThumbnails();
    EXPECT_TRUE (folder.getChildFile ("VST3-1a2b.jpg").existsAsFile());

    answer = true;
    manager.clearPluginThumbnails();
    // After a yes the folder is emptied but still exists.
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Two equal entries, one per call: the question is asked again after it was declined.
    EXPECT_EQ (questions, juce::StringArray ({ "Clear Plugin Thumbnails: Do you want to clear the plugin images in the plugin menu?",
                                               "Clear Plugin Thumbnails: Do you want to clear the plugin images in the plugin menu?" }));
}

TEST_F (PluginManagerTest, ImageDownloadRestartsOnTheKnownList)
{
    // No image server is set, so a run walks the list and ends without a request.
    auto model = makeModel();
    auto& manager = *model->getPluginManager();
    manager.getKnownPlugins().addType (lv2Types()[0]);

    // The second call follows at once, so it may meet the first run still at work and has to cope
    // with that.
    manager.restartImageDownload();
    manager.restartImageDownload();

    // Waits for at most 200 times 10 ms, about two seconds. If the thread is still running then,
    // the check below fails instead of the test hanging.
    for (int i = 0; i < 200 && manager.isImageThreadRunning(); ++i)
        juce::Thread::sleep (10);

    EXPECT_FALSE (manager.isImageThreadRunning());
}

//==============================================================================
TEST_F (PluginManagerTest, ContainersAreCreatedFromTheKnownListAndListed)
{
    juce::KnownPluginList stored;
    stored.addType (testplugins::describe (testplugins::Kind::gain));
    stored.addType (lv2Types()[0]);
    writePluginListFile (&stored);

    auto model = makeModel();
    auto& manager = *model->getPluginManager();
    std::vector<std::shared_ptr<PluginContainer>> created;

    for (const auto& type : manager.getKnownPlugins().getTypes())
    {
        SCOPED_TRACE (type.createIdentifierString());
        juce::String error;
        auto container = manager.createPluginContainer (type, 44100.0, 256, error);
        ASSERT_NE (container, nullptr) << error;
        EXPECT_EQ (container->getPluginDescription().fileOrIdentifier, type.fileOrIdentifier);
        // The lookup by id further down needs a different id for each container. Passing 0 asks
        // the model for any free one.
        container->setProcessorId (model->createUniqueProcessorId (0));
        created.push_back (container);
    }

    ASSERT_EQ (manager.getNumPlugins(), 2);
    EXPECT_EQ (manager.getFirstPlugin(), created[0]);
    EXPECT_EQ (manager.getPlugin (1), created[1].get());
    // Indexes just past the end and below zero give null, so callers may probe without checking
    // the count.
    EXPECT_EQ (manager.getPlugin (2), nullptr);
    EXPECT_EQ (manager.getPlugin (-1), nullptr);
    EXPECT_EQ (manager.getPluginById (created[1]->getProcessorId()), created[1].get());
    EXPECT_EQ (manager.getPluginById (12345), nullptr);
    EXPECT_EQ (manager.getSharedPlugin (created[1].get()), created[1]);
    EXPECT_EQ (manager.indexOfPlugin (created[1].get()), 1);
    EXPECT_EQ (manager.getPluginsWithControllableType (created[0]->getTypeId()), juce::Array<PluginContainer*> ({ created[0].get() }));
    // The type id has to match as a whole: its mere beginning finds nothing.
    EXPECT_TRUE (manager.getPluginsWithControllableType ("plugin-UID").isEmpty());

    // Both are recent now, the newest first, and the file says so at once.
    const auto recent = manager.getRecentPlugins();
    ASSERT_EQ (recent.size(), 2);
    EXPECT_EQ (recent[0], lv2Types()[0].createIdentifierString());
    EXPECT_EQ (readPluginListValue ("RecentPlugin0"), recent[0]);
    EXPECT_EQ (readPluginListValue ("RecentPlugin1"), recent[1]);

    // `created` still owns the container, so it stays alive after the removal. The lookups below
    // therefore fail because the manager no longer lists it, not because it was deleted.
    manager.removePluginFromList (created[0]);
    EXPECT_EQ (manager.getNumPlugins(), 1);
    EXPECT_EQ (manager.indexOfPlugin (created[0].get()), -1);
    EXPECT_EQ (manager.getSharedPlugin (created[0].get()), nullptr);
}

TEST_F (PluginManagerTest, RecentPluginsKeepTheFiveNewestInOrder)
{
    auto model = makeModel();
    auto& manager = *model->getPluginManager();
    // Holds the containers for the whole test, so the count at the end is that of the successful
    // creations.
    std::vector<std::shared_ptr<PluginContainer>> keep;

    auto create = [&] (const juce::PluginDescription& type)
    {
        juce::String error;
        keep.push_back (manager.createPluginContainer (type, 48000.0, 512, error));
        ASSERT_NE (keep.back(), nullptr) << error;
    };

    for (int i = 0; i < 5; ++i)
        create (lv2Types()[i]);

    // After types 0 to 4 the order is 4, 3, 2, 1, 0. Creating type 2 again makes another container
    // but does not move its entry to the front.
    create (lv2Types()[2]); // already listed: stays where it is

    juce::StringArray expected;

    for (int i = 4; i >= 0; --i)
        expected.add (lv2Types()[i].createIdentifierString());

    EXPECT_EQ (manager.getRecentPlugins(), expected);

    create (lv2Types()[5]); // a sixth: the oldest goes
    // Inserting type 5 in front gives 5, 4, 3, 2, 1, 0, and removing index 5 drops type 0, the
    // oldest.
    expected.insert (0, lv2Types()[5].createIdentifierString());
    expected.remove (5);
    EXPECT_EQ (manager.getRecentPlugins(), expected);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (readPluginListValue ("RecentPlugin" + juce::String (i)), expected[i]);

    // A failed creation changes neither list.
    auto vst2 = lv2Types()[0];
    // This format is not hosted, so the creation must fail, return null and give an error text.
    vst2.pluginFormatName = "VST";
    juce::String error;
    EXPECT_EQ (manager.createPluginContainer (vst2, 48000.0, 512, error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
    // Five creations, the repeated type 2 and the sixth type make seven. The failed one adds
    // nothing.
    EXPECT_EQ (manager.getNumPlugins(), 7);
    EXPECT_EQ (manager.getRecentPlugins(), expected);
}

//==============================================================================
TEST_F (PluginManagerTest, NewProcessorIdsAvoidEveryIdInUse)
{
    auto model = makeModel();
    auto& chains = *model->getAudioCore()->getChainManager();
    const auto chain = chains.createChain ("A");
    const auto chainId = chain->getProcessorId();

    // A wanted id that is free comes back unchanged, while one that is taken, here by the chain,
    // moves on to the next number.
    EXPECT_EQ (model->createUniqueProcessorId (123456), 123456);
    EXPECT_EQ (model->createUniqueProcessorId (chainId), chainId + 1);

    // These ids lie below the free range. Asking for one gives an id from the free range instead,
    // whether or not a processor uses it at the moment.
    for (const int fixed : { 1, 2, 10, 64, 158, 159, 999 })
        EXPECT_GE (model->createUniqueProcessorId (fixed), DataModule::firstFreeProcessorId) << fixed;

    // A plug-in inside a chain is no graph node, but its id is taken all the same.
    juce::String error;
    auto plugin = model->getPluginManager()->createPluginContainer (lv2Types()[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->setProcessorId (777777);
    EXPECT_EQ (model->createUniqueProcessorId (777777), 777778);

    const auto fresh = model->createUniqueProcessorId (0);
    EXPECT_GE (fresh, DataModule::firstFreeProcessorId);
    EXPECT_FALSE (model->isProcessorIdInUse (fresh));

    // The largest id taken: the search goes round to the bottom of the free range.
    model->getAudioCore()->getRouter()->addNode (std::make_shared<ProcessorChain> (*model), (std::uint32_t) std::numeric_limits<int>::max());
    // Counting up from the largest int would overflow, so the search has to wrap before it adds
    // one.
    EXPECT_EQ (model->createUniqueProcessorId (std::numeric_limits<int>::max()), DataModule::firstFreeProcessorId);
}
