#include "storage/SettingsStore.h"
#include "storage/SettingsWrites.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
juce::PropertiesFile::Options storeOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.ignoreCaseOfKeyNames = false;
    return options;
}

// What the store told, from its creation to the test's end.
struct Outcomes
{
    Outcomes()
    {
        SettingsWrites::onOutcome = [this] (const juce::File&, const juce::String& failure) { told.add (failure); };
    }

    ~Outcomes() { SettingsWrites::onOutcome = nullptr; }

    juce::StringArray told;
};
} // namespace

// The folder is made read-only under the store: each write fails with the
// file's name and the system's reason, told once however often it fails
// again, and the values stay for the write that works once the folder is
// writable, which is told too. The file it writes reads back as the
// framework's own, a value holding XML included.
TEST (SettingsStore, AWriteThatFailsIsToldWithItsReasonAndTheValuesWaitForTheNextWrite)
{
    const auto folder = juce::File::createTempFile ("settings-store");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("settings.xml");
    const juce::String layout ("<LAYOUT width=\"3\"><PANEL name=\"a &amp; b\"/></LAYOUT>");
    Outcomes outcomes;

    {
        SettingsStore store (file, storeOptions());
        store.setValue ("APPRUNNING", true);
        ASSERT_TRUE (store.saveIfNeeded());

        auto readOnly = std::make_unique<ReadOnlyFolder> (folder);

        if (! readOnly->isReadOnly())
        {
            folder.deleteRecursively();
            GTEST_SKIP() << "legitimate skip: a read-only bind mount needs CAP_SYS_ADMIN (root, outside a container), which this run does not have";
        }

        store.setValue ("OpenProjectOnStartup", true);
        EXPECT_FALSE (store.saveIfNeeded());
        store.setValue ("Layout", layout);
        EXPECT_FALSE (store.save());

        const auto expected = file.getFullPathName() + " could not be written: Read-only file system";
        EXPECT_EQ (store.getWriteFailure(), expected);
        EXPECT_EQ (outcomes.told, juce::StringArray (expected)) << "told once, with the file and why";
        EXPECT_TRUE (store.needsToBeSaved());

        // The text it was to hold waits, for the quit to keep elsewhere.
        const auto unwritten = SettingsWrites::getUnwritten();
        ASSERT_EQ (unwritten.size(), 1u);
        EXPECT_EQ (unwritten[0].file, file);
        EXPECT_EQ (unwritten[0].text, store.createDocument().toString());

        readOnly.reset();
        store.setValue ("APPRUNNING", juce::String());
        EXPECT_TRUE (store.saveIfNeeded());
        EXPECT_EQ (store.getWriteFailure(), "");
        EXPECT_EQ (outcomes.told, juce::StringArray (expected, juce::String()));
        EXPECT_TRUE (SettingsWrites::getUnwritten().empty());
    }

    // No temporary file is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    juce::PropertiesFile framework (file, storeOptions());
    EXPECT_EQ (framework.getValue ("APPRUNNING", "unset"), "");
    EXPECT_TRUE (framework.getBoolValue ("OpenProjectOnStartup"));
    EXPECT_EQ (framework.getXmlValue ("Layout")->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               juce::parseXML (layout)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    folder.deleteRecursively();
}
