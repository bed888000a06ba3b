#include "support/MessageLoop.h"
#include "support/SelfRun.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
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

namespace
{
// Whether the process is there and not a zombie (which writes nothing).
bool processRuns (int pid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/stat");
    std::string number, name, state;
    status >> number >> name >> state;
    return pid > 0 && status.good() && state != "Z";
}
} // namespace

// Run only as a child of the test below: a test binary that has started a
// program and is killed from outside while both run, as ctest kills one at
// its time-out. It writes the program's process id, then its own folder,
// into files the test reads.
TEST (TestFolder, DISABLED_KilledWhileItRuns)
{
    const juce::File say (std::getenv ("KESTRUM_PROBE_SAY"));
    juce::ChildProcess program;
    ASSERT_TRUE (program.start ({ "sh", "-c", "echo $$ > \"$KESTRUM_PROBE_SAY.program\"; exec sleep 600" }, 0));
    ASSERT_TRUE (waitForThread ([&] { return say.getSiblingFile (say.getFileName() + ".program").loadFileAsString().trim().isNotEmpty(); }, 30000));
    ASSERT_TRUE (say.replaceWithText (std::getenv ("KESTRUM_TEST_FOLDER")));
    juce::Thread::sleep (120000);
}

// A test binary killed from outside never reaches its own clean-up: its
// folder, and a program it started, go at the start of the next test binary,
// while the folder of one that runs beside them stays. Both as ctest starts
// them: no parent test binary, TMPDIR the system's.
TEST (TestFolder, WhatAKilledTestBinaryLeftGoesWhenTheNextOneStarts)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("system-temporary", "");
    ASSERT_TRUE (base.createDirectory());
    const auto said = base.getSiblingFile (base.getFileName() + "-said");
    ASSERT_TRUE (said.createDirectory());

    const auto asCtestStartsIt = [&] (const juce::String& sayName) -> EnvironmentChanges
    {
        return { { "TMPDIR", base.getFullPathName().toStdString() },
                 { "KESTRUM_TEST_FOLDER", std::nullopt },
                 { "KESTRUM_PRIVATE_DISPLAY", std::nullopt },
                 { "KESTRUM_PROBE_SAY", sayName.isEmpty() ? std::nullopt : std::optional<std::string> (said.getChildFile (sayName).getFullPathName().toStdString()) } };
    };

    struct Started
    {
        juce::ChildProcess binary;
        juce::File folder;
        int program = 0;
    };

    Started killed, beside;
    const auto start = [&] (Started& started, const juce::String& name)
    {
        ASSERT_TRUE (startThisBinary ("TestFolder.DISABLED_KilledWhileItRuns", asCtestStartsIt (name), started.binary));
        const auto file = said.getChildFile (name);
        ASSERT_TRUE (waitForThread ([&] { return file.loadFileAsString().isNotEmpty(); }, 60000))
            << "the binary did not say its folder within 60 s";
        started.folder = juce::File (file.loadFileAsString());
        started.program = said.getChildFile (name + ".program").loadFileAsString().trim().getIntValue();
        ASSERT_TRUE (started.folder.isAChildOf (base)) << started.folder.getFullPathName();
        ASSERT_TRUE (processRuns (started.program));
    };
    const auto nextBinary = [&]
    {
        const auto run = runThisBinary ("TestFolder.NoTestOfThisName", asCtestStartsIt ({}));
        EXPECT_EQ (run.exitCode, 0) << run.output;
    };
    const juce::ScopeGuard cleanUp { [&]
    {
        for (auto* started : { &killed, &beside })
        {
            started->binary.kill();

            if (processRuns (started->program))
                kill (started->program, SIGKILL);
        }

        base.deleteRecursively();
        said.deleteRecursively();
    } };

    ASSERT_NO_FATAL_FAILURE (start (killed, "killed"));
    ASSERT_NO_FATAL_FAILURE (start (beside, "beside"));

    ASSERT_TRUE (killed.binary.kill());
    ASSERT_TRUE (killed.binary.waitForProcessToFinish (10000));
    ASSERT_TRUE (killed.folder.isDirectory()) << "the kill itself removed nothing";

    nextBinary();
    EXPECT_FALSE (killed.folder.exists()) << "the killed binary's folder stayed";
    EXPECT_TRUE (waitForThread ([&] { return ! processRuns (killed.program); }, 10000)) << "the program the killed binary started still runs";
    EXPECT_TRUE (beside.folder.isDirectory()) << "the folder of a binary that runs went";
    EXPECT_TRUE (processRuns (beside.program)) << "the program of a binary that runs was ended";

    // The last one killed goes with the next start too: nothing stays.
    ASSERT_TRUE (beside.binary.kill());
    ASSERT_TRUE (beside.binary.waitForProcessToFinish (10000));
    nextBinary();
    EXPECT_EQ (base.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0)
        << base.findChildFiles (juce::File::findFilesAndDirectories, false).getFirst().getFullPathName();
}
