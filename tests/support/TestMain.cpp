#include "PrivateDisplay.h"
#include "TestFolders.h"
#include "TestTimeLimit.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Every test binary starts here: a virtual screen of its own when ctest asks for
// one, the home and settings folders are pointed at
// a fresh temporary directory (no test touches the real user's settings), libjack is
// told never to start a server of its own, and JUCE's message manager exists
// with the main thread as the message thread.
//
namespace
{
    // JACK keeps what its servers and clients share in /dev/shm, one set per
    // user: the segment registry, the segments, the sockets and a metadata
    // database that every server removes when it stops. Tests run servers
    // side by side, so a server stopped by one test took the database from
    // under the clients of others: they failed to open it, and a client that
    // attached while another process made it anew died of a bus error. Each
    // test binary, with the servers and programs it starts, gets a /dev/shm
    // of its own, gone with it. Done first, while the process has one thread:
    // a mount namespace is unshared for the calling thread only. Without the
    // right to do so (not root) the machine's /dev/shm is shared as before.
    void useSharedMemoryFolderOfItsOwn()
    {
        if (unshare (CLONE_NEWNS) != 0)
            return;

        // Nothing mounted here may reach the machine's own namespace.
        if (mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;

        mount ("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
    }

    // Under AddressSanitizer: the software GL driver that plug-in editors
    // drawn through OpenGL load (under Xvfb) is unloaded when an editor
    // closes its display, and the leak check at the end then cannot name the
    // module of the blocks it never freed, so no suppression could. Kept
    // loaded, it is named (tests/asan-suppressions.txt).
    void keepGlDriverLoaded()
    {
       #if defined (__SANITIZE_ADDRESS__)
        dlopen ("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
       #endif
    }
} // namespace

// The fresh folder holds the temporary folder of everything the test and the
// programs it starts make as well (TMPDIR), and it goes when the binary ends,
// so the system's temporary folder keeps nothing of a test. A test binary
// started by a test (a death test's fresh process, a child killed on purpose)
// makes its folder inside its parent's, which the parent removes with its own.
int main (int argc, char** argv)
{
    useSharedMemoryFolderOfItsOwn();
    keepGlDriverLoaded();

    // A write to a pipe or socket whose reader has gone (the framework's
    // message queue inside a test plug-in being torn down, say) ends in
    // EPIPE rather than killing the whole binary mid-test. A handler, not
    // SIG_IGN, so the programs the tests start keep the default action.
    std::signal (SIGPIPE, [] (int) {});

    // Before anything opens the display: ctest gives binaries whose tests open
    // real windows a virtual screen each.
    const PrivateDisplay display;

    if (! display.getProblem().empty())
    {
        std::fprintf (stderr, "%s\n", display.getProblem().c_str());
        return 1;
    }

    std::string base = testfolders::systemTemporaryFolder();

    if (const char* parent = std::getenv ("KESTRUM_TEST_FOLDER"); parent != nullptr && *parent != 0)
        base = parent;

    // What a binary killed from outside (ctest's time-out) left: it never
    // reached its own clean-up below.
    testfolders::removeAbandonedFolders (base);

    const auto made = testfolders::makeHeldFolder (base);

    if (made.empty())
        return 2;

    const char* folder = made.c_str();
    const auto temporary = made + "/tmp";

    setenv ("KESTRUM_TEST_FOLDER", folder, 1);
    setenv ("TMPDIR", temporary.c_str(), 1);

    // The settings folder lies below XDG_CONFIG_HOME; the test gets a home of
    // its own as well, for whatever else looks there.
    setenv ("XDG_CONFIG_HOME", folder, 1);
    setenv ("HOME", folder, 1);
    setenv ("JACK_NO_START_SERVER", "1", 1);
    // A GLib program a test starts (the framework's `gsettings` queries
    // among them) keeps its settings in memory: the settings database would
    // write its cache into the home.
    setenv ("GSETTINGS_BACKEND", "memory", 1);

    // JUCE only installs its tolerant X error handler for real applications;
    // pretending to be one keeps windows under Xvfb from killing the test.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (ctest's discovery, right after the link) needs no
    // framework. With no display given, the framework would connect to ":0",
    // which may be another test's virtual screen, and the X library ends the
    // process with status 1 when that screen goes away under it.
    if (GTEST_FLAG_GET (list_tests))
    {
        const auto listed = RUN_ALL_TESTS();
        testfolders::removeFolder (made);
        return listed;
    }

    // A test that outlives its limit ends the binary, which then cleans up
    // as it does below; the listener stays gtest's until the end.
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append (new TestTimeLimit (TestTimeLimit::limitFromEnvironment(), [made]
    {
        testfolders::endWhatWasStartedBelow (made);
        testfolders::removeFolder (made);
    }));

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();

        // A drag that ended off a target leaves its image sliding home on a
        // window of its own. The framework deletes the X display before the
        // desktop, whose destructor would then free that window's bitmap on
        // the closed display, so the slide is ended while the display is open.
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }

    testfolders::endWhatWasStartedBelow (made);
    testfolders::removeFolder (made);
    return result;
}
