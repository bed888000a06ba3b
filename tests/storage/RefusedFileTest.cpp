#include "storage/AppSettings.h"
#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Told
{
    juce::String fileName, message;
};

// The notice as the application fills it, from attach() to the test's end.
struct Notice
{
    void attach()
    {
        RefusedFile::setNotice ([this] (const juce::String& fileName, const juce::String& message)
                                { told.push_back ({ fileName, message }); });
    }

    ~Notice() { RefusedFile::setNotice (nullptr); }

    std::vector<Told> told;
};
} // namespace

// A refused file is moved aside; one refused again later never replaces the
// one kept before; the user is told of each file once, also when it was
// refused before there was a notice to show it.
TEST (RefusedFile, KeepsEveryRefusedFileAsideAndTellsOfItOnce)
{
    const auto folder = juce::File::createTempFile ("refused");
    ASSERT_TRUE (folder.createDirectory());
    const auto list = folder.getChildFile ("Chains.xml");
    const auto logs = folder.getChildFile ("Logs");
    Notice notice;

    ASSERT_TRUE (list.replaceWithText ("first <"));
    EXPECT_TRUE (RefusedFile::setAside (list, "not read"));
    EXPECT_FALSE (list.exists());
    EXPECT_EQ (folder.getChildFile ("Chains.refused.xml").loadFileAsString(), "first <");

    ASSERT_TRUE (list.replaceWithText ("second <"));
    EXPECT_TRUE (RefusedFile::setAside (list, "not read"));
    EXPECT_EQ (folder.getChildFile ("Chains.refused.xml").loadFileAsString(), "first <");
    EXPECT_EQ (folder.getChildFile ("Chains.refused(2).xml").loadFileAsString(), "second <");

    notice.attach();
    ASSERT_TRUE (logs.replaceWithText ("a file"));
    EXPECT_TRUE (RefusedFile::setAside (logs, "not a folder"));
    EXPECT_EQ (folder.getChildFile ("Logs.refused").loadFileAsString(), "a file");

    juce::StringArray told;

    for (const auto& t : notice.told)
        if (t.fileName == "Chains.xml" || t.fileName == "Logs")
            told.add (t.fileName + ": " + t.message);

    EXPECT_EQ (told, juce::StringArray ({ "Chains.xml: not read; it was kept as Chains.refused.xml",
                                          "Logs: not a folder; it was kept as Logs.refused" }));
    folder.deleteRecursively();
}

// A folder where the settings file belongs is kept aside with what it holds,
// beside a file refused in an earlier run, and the settings are saved again.
TEST (RefusedFile, AFolderInPlaceOfTheSettingsIsKeptAsideAndTheSettingsSaved)
{
    const auto file = getSettingsFolderFile ("settings.xml");
    const auto earlier = file.getSiblingFile ("settings.refused.xml");
    const auto aside = file.getSiblingFile ("settings.refused(2).xml");
    file.deleteRecursively();
    aside.deleteRecursively();
    ASSERT_TRUE (earlier.replaceWithText ("<PROPERTIES><VALUE"));
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (file.getChildFile ("kept.txt").replaceWithText ("the user's"));

    {
        auto store = createSettingsStore();
        store->setValue ("LastProject", "show.kst");
        EXPECT_TRUE (store->saveIfNeeded());
    }

    EXPECT_EQ (earlier.loadFileAsString(), "<PROPERTIES><VALUE");
    EXPECT_EQ (aside.getChildFile ("kept.txt").loadFileAsString(), "the user's");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (createSettingsStore()->getValue ("LastProject"), "show.kst");

    file.deleteRecursively();
    earlier.deleteFile();
    aside.deleteRecursively();
}

// A symbolic link in a file's place, leading nowhere, is moved aside as
// itself, beside one kept there before, which stays.
TEST (RefusedFile, ADanglingLinkIsKeptAsideAsItself)
{
    const auto folder = juce::File::createTempFile ("dangling");
    ASSERT_TRUE (folder.createDirectory());
    const auto lock = folder.getChildFile ("instance.lock");
    const juce::File nowhere ("/nonexistent/lockfile");

    for (const auto* expected : { "instance.refused.lock", "instance.refused(2).lock" })
    {
        ASSERT_TRUE (nowhere.createSymbolicLink (lock, false));
        const auto aside = SafeXmlFile::keepAside (lock);
        EXPECT_EQ (aside.getFileName(), expected);
        EXPECT_FALSE (lock.isSymbolicLink());
        EXPECT_EQ (aside.getLinkedTarget(), nowhere);
    }

    EXPECT_TRUE (folder.getChildFile ("instance.refused.lock").isSymbolicLink());
    folder.deleteRecursively();
}
