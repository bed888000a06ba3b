#include "support/SelfRun.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <iostream>

// Run only as the child of the test below: says where its home and a
// temporary file of its own are; the first one starts a copy of itself and
// kills it once the copy has said the same, the copy waits to be killed.
TEST (TestFolder, DISABLED_Probe)
{
    const auto temporary = juce::File::createTempFile (".probe");
    ASSERT_TRUE (temporary.create());
    std::cout << "\nhome=" << std::getenv ("HOME") << "\ntemporary=" << temporary.getFullPathName() << std::endl;

    if (std::getenv ("KESTRUM_PROBE_COPY") != nullptr)
    {
        juce::Thread::sleep (60000);
        return;
    }

    setenv ("KESTRUM_PROBE_COPY", "1", 1);
    juce::ChildProcess copy;
    ASSERT_TRUE (copy.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_filter=TestFolder.DISABLED_Probe", "--gtest_also_run_disabled_tests" }));

    // A byte at a time: a longer read waits for the whole length.
    std::string said;
    char byte = 0;

    while (valueInOutput (said, "temporary").empty() || said.back() != '\n')
    {
        if (copy.readProcessOutput (&byte, 1) != 1)
            break;

        said += byte;
    }

    copy.kill();
    std::cout << "\ncopy-home=" << valueInOutput (said, "home") << "\ncopy-temporary=" << valueInOutput (said, "temporary") << std::endl;
}

// Everything a test binary makes in the temporary folder goes with it: its
// home, its temporary files, and those of a copy of it that it killed.
TEST (TestFolder, ATestBinaryLeavesNothingInTheTemporaryFolderEvenAfterAKilledChild)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("system-temporary", "");
    ASSERT_TRUE (base.createDirectory());

    // As ctest starts a test binary: no parent test binary, TMPDIR the system's.
    const auto run = runThisBinary ("TestFolder.DISABLED_Probe", { { "TMPDIR", base.getFullPathName().toStdString() },
                                                                   { "KESTRUM_TEST_FOLDER", std::nullopt },
                                                                   { "KESTRUM_PROBE_COPY", std::nullopt } });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    for (const auto* key : { "home", "temporary", "copy-home", "copy-temporary" })
    {
        const juce::File made (valueInOutput (run.output, key));
        ASSERT_TRUE (juce::File::isAbsolutePath (made.getFullPathName())) << key << "\n" << run.output;
        EXPECT_TRUE (made.isAChildOf (base)) << key << ": " << made.getFullPathName();
        EXPECT_FALSE (made.exists()) << key << ": " << made.getFullPathName();
    }

    EXPECT_EQ (base.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0)
        << base.findChildFiles (juce::File::findFilesAndDirectories, false).getFirst().getFullPathName();
    base.deleteRecursively();
}
