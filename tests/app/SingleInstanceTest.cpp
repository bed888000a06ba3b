#include "app/main/SingleInstance.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// The running program's hand-over socket, met by real peers on the socket.
namespace
{
juce::File makeLockFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("instance", "");
    folder.createDirectory();
    return folder.getChildFile ("instance.lock");
}

// A peer connected to the socket, on a thread of its own.
struct Peer
{
    explicit Peer (const juce::File& socketFile)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        handle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected = ::connect (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~Peer()
    {
        if (sender.joinable())
            sender.join();

        ::close (handle);
    }

    // Sends the bytes one by one, a pause before each, then closes its side;
    // stops early once the program has hung up.
    void trickle (std::string bytes, int pauseMs)
    {
        sender = std::thread ([this, bytes, pauseMs]
        {
            for (const auto byte : bytes)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));

                if (::send (handle, &byte, 1, MSG_NOSIGNAL) != 1)
                {
                    hungUpAfterMs = (int) (juce::Time::getMillisecondCounter() - start);
                    return;
                }
            }

            ::shutdown (handle, SHUT_WR);
        });
    }

    // Sends the bytes at once and closes its side.
    bool sendAll (const std::string& bytes)
    {
        const auto sent = ::send (handle, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t) bytes.size();
        return ::shutdown (handle, SHUT_WR) == 0 && sent;
    }

    int handle = -1;
    bool connected = false;
    std::thread sender;
    const juce::uint32 start = juce::Time::getMillisecondCounter();
    std::atomic<int> hungUpAfterMs { -1 };
};

// Runs the message loop until the condition holds or the limit has passed.
bool pumpUntil (const std::function<bool()>& condition, int limitMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

// How long the message thread takes to run a posted call, at most, while
// the condition holds.
int slowestAnswerMsWhile (const std::function<bool()>& condition, int limitMs)
{
    int slowest = 0;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (condition() && juce::Time::getMillisecondCounter() < end)
    {
        auto answered = std::make_shared<bool> (false);
        const auto posted = juce::Time::getMillisecondCounter();
        juce::MessageManager::callAsync ([answered] { *answered = true; });

        while (! *answered && juce::Time::getMillisecondCounter() < end + 10000)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        slowest = std::max (slowest, (int) (juce::Time::getMillisecondCounter() - posted));
        juce::Thread::sleep (20);
    }

    return slowest;
}
} // namespace

// A peer that sends a byte every 200 ms: the interface answers throughout,
// the program hangs up on it once the deadline for the whole message has
// passed, and its line is dropped. A prompt peer's line arrives, the empty
// one of a start without arguments too; one longer than the limit does not.
TEST (SingleInstance, ASlowPeerHoldsNeitherTheInterfaceNorTheSocket)
{
    const auto lockFile = makeLockFile();
    SingleInstance first (lockFile);
    ASSERT_TRUE (first.isFirst());
    juce::StringArray lines;
    first.onCommandLine = [&] (const juce::String& line) { lines.add (line); };

    {
        Peer slow (SingleInstance::getSocketFile (lockFile));
        ASSERT_TRUE (slow.connected);
        slow.trickle ("/home/someone/Shows/Slow.rack2", 200);

        const auto slowest = slowestAnswerMsWhile ([&] { return slow.hungUpAfterMs < 0; }, 8000);
        // A message thread that reads the peer itself is held for the whole
        // trickle (seconds); the bound leaves room for a loaded machine.
        EXPECT_LT (slowest, 1000) << "the message thread waited for the peer";
        EXPECT_GE (slow.hungUpAfterMs, SingleInstance::receiveDeadlineMs);
        EXPECT_LT (slow.hungUpAfterMs, SingleInstance::receiveDeadlineMs + 1500) << "the peer was not hung up on in time";
    }

    const struct
    {
        std::string sent;
        bool arrives;
    } cases[] = {
        { "/home/someone/Shows/My Show.rack2", true },
        { "", true },
        { std::string (SingleInstance::maxMessageBytes + 1, 'x'), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent.substr (0, 40));
        lines.clear();
        Peer prompt (SingleInstance::getSocketFile (lockFile));
        ASSERT_TRUE (prompt.connected);
        ASSERT_TRUE (prompt.sendAll (c.sent));

        EXPECT_EQ (pumpUntil ([&] { return ! lines.isEmpty(); }, c.arrives ? 5000 : 1500), c.arrives);

        if (c.arrives)
        {
            EXPECT_EQ (lines, juce::StringArray (juce::String (c.sent)));
        }
    }

    // A second program hands its line over the same way.
    lines.clear();
    SingleInstance second (lockFile);
    ASSERT_FALSE (second.isFirst());
    std::thread sending ([&] { EXPECT_TRUE (second.sendToFirst ("Other.rack2")); });
    EXPECT_TRUE (pumpUntil ([&] { return lines.contains ("Other.rack2"); }));
    sending.join();

    lockFile.getParentDirectory().deleteRecursively();
}

// The sender hears whether its line was taken: a program that refuses lines
// (one that is quitting) says why and gets none of them; one that takes them
// says so at once, while it still acts on the line (opening a show takes a
// while, a question may stand meanwhile).
TEST (SingleInstance, TheSenderHearsWhetherItsLineWasTaken)
{
    const auto lockFile = makeLockFile();
    SingleInstance first (lockFile);
    ASSERT_TRUE (first.isFirst());
    juce::StringArray lines;
    juce::String refusing;
    std::atomic<int> taken { -1 };
    bool heardWhileActing = false;
    first.onCommandLine = [&] (const juce::String& line)
    {
        lines.add (line);
        const auto end = juce::Time::getMillisecondCounter() + 5000;

        while (taken < 0 && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (5);

        heardWhileActing = taken >= 0;
    };
    first.refuseCommandLine = [&] { return refusing; };

    SingleInstance second (lockFile);
    ASSERT_TRUE (second.isAnotherRunning());

    for (const auto* reason : { "is quitting", "" })
    {
        SCOPED_TRACE (reason);
        refusing = reason;
        lines.clear();
        juce::String refusal;
        taken = -1;
        std::thread sending ([&] { taken = second.sendToFirst ("Other.rack2", &refusal) ? 1 : 0; });
        EXPECT_TRUE (pumpUntil ([&] { return taken >= 0; }, 10000));
        sending.join();

        EXPECT_EQ (taken, refusing.isEmpty() ? 1 : 0);
        EXPECT_EQ (refusal, refusing);
        EXPECT_EQ (lines, refusing.isEmpty() ? juce::StringArray ("Other.rack2") : juce::StringArray());
    }

    EXPECT_TRUE (heardWhileActing);

    lockFile.getParentDirectory().deleteRecursively();
}
