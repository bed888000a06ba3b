#include "support/SelfRun.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>

// Run only as the child of the test below: says where its home and a
// temporary file of its own are; the first one starts a copy of itself and
// kills it once the copy has said the same, the copy waits to be killed.
// The first one also reads a GLib setting, as the framework's `gsettings`
// query of the desktop's theme does, and leaves a program running that waits
// for the test folder to go and then writes into the home, as such a query
// left running by the framework on a loaded machine did after its test
// binary had ended.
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

    const auto home = juce::File (std::getenv ("HOME"));
    juce::ChildProcess settingsReader;
    ASSERT_TRUE (settingsReader.start ({ "gsettings", "get", "org.gtk.Settings.FileChooser", "sort-column" })) << "gsettings (libglib2.0-bin)";
    const auto read = settingsReader.readAllProcessOutput();
    std::cout << "\nsetting=" << read.trim() << "\nsettings-cache=" << (home.getChildFile (".cache").exists() ? "written" : "none") << std::endl;

    // It says its process id, then lets go of the output.
    juce::ChildProcess straggler;
    ASSERT_TRUE (straggler.start (
        { "sh", "-c",
          "echo $$; exec > /dev/null 2>&1; i=0; while [ -d \"$KESTRUM_TEST_FOLDER\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
          "mkdir -p \"$HOME/.cache/dconf\" && : > \"$HOME/.cache/dconf/user\"; exec sleep 600" },
        juce::ChildProcess::wantStdOut));
    std::cout << "\nstraggler=" << straggler.readAllProcessOutput().trim() << std::endl;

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

    EXPECT_EQ (valueInOutput (run.output, "settings-cache"), "none") << "a GLib program wrote its settings cache into the home";
    EXPECT_FALSE (valueInOutput (run.output, "setting").empty()) << run.output;

    // What a test started and left running ended with the binary. Had it not,
    // it would write into the home it was given once the folder went.
    const auto straggler = std::stoi ("0" + valueInOutput (run.output, "straggler"));
    ASSERT_GT (straggler, 0) << run.output;
    const auto running = [straggler]
    {
        std::ifstream status ("/proc/" + std::to_string (straggler) + "/stat");
        std::string pid, name, state;
        status >> pid >> name >> state;
        return status.good() && state != "Z";
    };
    for (int waited = 0; running() && waited < 30000; waited += 50)
        juce::Thread::sleep (50);

    EXPECT_FALSE (running()) << "the program a test left running still runs";

    if (running())
        kill (straggler, SIGKILL);

    EXPECT_EQ (base.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0)
        << base.findChildFiles (juce::File::findFilesAndDirectories, false).getFirst().getFullPathName();
    base.deleteRecursively();
}
