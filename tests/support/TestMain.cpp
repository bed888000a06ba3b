#include "PrivateDisplay.h"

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
    // Everything below the folder goes, sockets too (the program's single-
    // instance socket), which the framework's recursive delete leaves, and
    // with them the folders that hold them.
    void removeTestFolder (const char* folder)
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    // Whether the process started with this folder (or one inside it, a
    // nested test binary's) as its test folder. A zombie has no environment
    // left to read, and writes nothing.
    bool startedBelow (const std::string& pid, const std::string& folder)
    {
        std::ifstream environment ("/proc/" + pid + "/environ", std::ios::binary);
        const std::string text { std::istreambuf_iterator<char> (environment), std::istreambuf_iterator<char>() };
        const std::string key = "KESTRUM_TEST_FOLDER=";

        for (size_t at = 0; at < text.size(); at = text.find ('\0', at) + 1)
        {
            if (text.compare (at, key.size(), key) != 0)
                continue;

            const auto value = text.substr (at + key.size(), text.find ('\0', at) - at - key.size());
            return value == folder || value.rfind (folder + "/", 0) == 0;
        }

        return false;
    }

    // Ends every process the tests started, directly or not, that is still
    // there: each inherited the test folder in its environment. The
    // framework asks `gsettings` for the desktop's theme and scale as a
    // window system starts, waits 200 ms for it and leaves it running when it
    // is slower (a loaded machine): such a child outlived the binary and
    // wrote GLib's settings cache into the home after the folder was
    // removed, leaving the folder behind. So would any program a test starts
    // and never ends.
    void endWhatTheTestsStarted (const std::string& folder)
    {
        const auto self = std::to_string (getpid());

        for (int round = 0; round < 100; ++round)
        {
            int left = 0;
            std::error_code ignored;

            for (const auto& entry : std::filesystem::directory_iterator ("/proc", ignored))
            {
                const auto pid = entry.path().filename().string();

                if (pid == self || pid.find_first_not_of ("0123456789") != std::string::npos || ! startedBelow (pid, folder))
                    continue;

                ++left;
                kill (std::stoi (pid), SIGKILL);
            }

            if (left == 0)
                return;

            usleep (100000);
        }
    }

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

    std::string base = "/tmp";

    if (const char* parent = std::getenv ("KESTRUM_TEST_FOLDER"); parent != nullptr && *parent != 0)
        base = parent;
    else if (const char* temporary = std::getenv ("TMPDIR"); temporary != nullptr && *temporary != 0)
        base = temporary;

    const auto pattern = base + "/kestrum-test-XXXXXX";
    std::vector<char> made (pattern.begin(), pattern.end());
    made.push_back (0);

    if (mkdtemp (made.data()) == nullptr)
        return 2;

    const char* folder = made.data();
    const auto temporary = std::string (folder) + "/tmp";

    if (mkdir (temporary.c_str(), 0700) != 0)
        return 2;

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
        removeTestFolder (folder);
        return listed;
    }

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

    endWhatTheTestsStarted (folder);
    removeTestFolder (folder);
    return result;
}
