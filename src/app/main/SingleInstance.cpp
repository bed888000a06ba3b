#include "app/main/SingleInstance.h"
#include "storage/AppSettings.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    bool fitsSocketName (const juce::File& file)
    {
        return file.getFullPathName().getNumBytesAsUTF8() < sizeof (sockaddr_un::sun_path);
    }

    bool makeAddress (const juce::File& file, sockaddr_un& address)
    {
        if (! fitsSocketName (file))
            return false;

        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        return true;
    }

    enum class Wait
    {
        ready,
        timedOut,
        stopped
    };

    // Waits until the handle can be read, the time is up or the wake handle
    // was written to.
    Wait waitForInput (int handle, int wakeHandle, int timeoutMs)
    {
        pollfd handles[] = { { handle, POLLIN, 0 }, { wakeHandle, POLLIN, 0 } };

        for (;;)
        {
            const auto result = ::poll (handles, 2, timeoutMs);

            if (result < 0 && errno == EINTR)
                continue;

            if (result < 0 || handles[1].revents != 0)
                return Wait::stopped;

            return result == 0 ? Wait::timedOut : Wait::ready;
        }
    }

    // A lock needs no writing: a lock file that may only be read (made
    // immutable, on a file system remounted read-only) locks as well. Only a
    // plain file is taken so: whatever else stands there is told and set
    // aside.
    int openLockFile (const juce::File& lockFile)
    {
        const auto path = lockFile.getFullPathName().toRawUTF8();
        auto handle = ::open (path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);

        if (handle >= 0 || (errno != EPERM && errno != EROFS))
            return handle;

        const auto writeError = errno;
        handle = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info;

        if (handle >= 0 && (::fstat (handle, &info) != 0 || ! S_ISREG (info.st_mode)))
        {
            ::close (handle);
            handle = -1;
        }

        if (handle < 0)
            errno = writeError;

        return handle;
    }

    // What the sender of a command line hears when it was taken; any other
    // answer is the reason it was not.
    constexpr char takenAnswer = '+';

    // The answer to one command line, sent once on a handle of its own to
    // the connection. A line that nobody decided on (the program ended
    // before its message thread got to it) is refused as a quitting program
    // refuses it, rather than left to look taken.
    class Answer
    {
    public:
        explicit Answer (int connection) : handle (::fcntl (connection, F_DUPFD_CLOEXEC, 0)) {}

        ~Answer() { send ("is quitting"); }

        // A few bytes on a fresh connection: they never wait. The connection
        // ends with them, while the line may still be acted on.
        void send (const juce::String& text)
        {
            if (handle < 0)
                return;

            const auto bytes = text.toStdString();
            [[maybe_unused]] const auto written = ::send (handle, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ::close (handle);
            handle = -1;
        }

    private:
        int handle;

        JUCE_DECLARE_NON_COPYABLE (Answer)
    };

    // Reads the running program's answer to a command line sent on the
    // connection: true when it took the line, or said nothing within the
    // deadline (it holds the line then, its message thread busy).
    bool waitForAnswer (int handle, juce::String* refusal)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) SingleInstance::answerDeadlineMs;
        std::string answer;
        char buffer[256];

        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounter();
            pollfd handles[] = { { handle, POLLIN, 0 } };
            const auto ready = ::poll (handles, 1, now < deadline ? (int) (deadline - now) : 0);

            if (ready < 0 && errno == EINTR)
                continue;

            if (ready <= 0 && answer.empty())
                return true;

            if (ready <= 0)
                break;

            const auto received = ::recv (handle, buffer, sizeof (buffer), 0);

            if (received < 0 && errno == EINTR)
                continue;

            if (received <= 0 || answer.size() > 1024)
                break;

            answer.append (buffer, (size_t) received);

            if (answer[0] == takenAnswer)
                return true;
        }

        // Its end came before an answer: the line is nobody's.
        if (answer.empty())
            return false;

        if (answer[0] == takenAnswer)
            return true;

        if (refusal != nullptr)
            *refusal = juce::String::fromUTF8 (answer.data(), (int) answer.size());

        return false;
    }
} // namespace

juce::File SingleInstance::getSocketFile (const juce::File& lockFile)
{
    const auto beside = lockFile.getSiblingFile ("instance.sock");

    if (fitsSocketName (beside))
        return beside;

    // One name per settings folder, so programs of different folders do not
    // meet.
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    if (! juce::File::isAbsolutePath (runtime))
        return {};

    const auto folderHash = juce::String::toHexString (lockFile.getParentDirectory().getFullPathName().hashCode64());
    return juce::File (runtime).getChildFile ("kestrum-" + folderHash + ".sock");
}

SingleInstance::SingleInstance (const juce::File& lockFile)
    : juce::Thread ("Hand-over listener"), socketFile (getSocketFile (lockFile))
{
    self = this;
    const auto handle = openLockFile (lockFile);

    if (handle < 0)
    {
        lockProblem = "it could not be opened (" + juce::String (std::strerror (errno)) + ")";
        return;
    }

    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        // Only a lock held elsewhere means another program runs.
        if (errno != EWOULDBLOCK)
            lockProblem = "it could not be locked (" + juce::String (std::strerror (errno)) + ")";

        ::close (handle);
        return;
    }

    lockHandle = handle;
    startListening();
}

SingleInstance::~SingleInstance()
{
    if (isThreadRunning())
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (wakeHandle, &one, sizeof (one));
        stopThread (4000);
    }

    masterReference.clear();

    if (listenHandle >= 0)
    {
        ::close (listenHandle);
        socketFile.deleteFile();
    }

    if (wakeHandle >= 0)
        ::close (wakeHandle);

    if (lockHandle >= 0)
        ::close (lockHandle);
}

void SingleInstance::startListening()
{
    sockaddr_un address;

    if (socketFile == juce::File() || ! makeAddress (socketFile, address))
        return;

    wakeHandle = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    const auto handle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (handle < 0 || wakeHandle < 0)
    {
        if (handle >= 0)
            ::close (handle);

        return;
    }

    // Whoever held the lock before has gone; its socket is stale.
    ::unlink (address.sun_path);

    // Created without any permission for others from the start.
    const auto previousMask = ::umask (0077);
    const auto bound = ::bind (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    ::umask (previousMask);

    if (! bound || ::chmod (address.sun_path, 0600) != 0 || ::listen (handle, 8) != 0)
    {
        ::close (handle);
        return;
    }

    listenHandle = handle;
    startThread();
}

void SingleInstance::run()
{
    while (waitForInput (listenHandle, wakeHandle, -1) == Wait::ready)
    {
        const auto connection = ::accept4 (listenHandle, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

        // Out of handles, say: a pause, rather than a thread that spins.
        if (connection < 0)
        {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED
                && waitForInput (-1, wakeHandle, 100) == Wait::stopped)
                return;

            continue;
        }

        receiveFrom (connection);
        ::close (connection);
    }
}

void SingleInstance::receiveFrom (int connection)
{
    ucred peer {};
    socklen_t length = sizeof (peer);

    if (::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid())
    {
        deliver ({}, -1, "A command line from another user was refused");
        return;
    }

    // One deadline for the whole message: a peer that trickles its bytes
    // gains nothing by sending each one in time.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) receiveDeadlineMs;
    juce::MemoryBlock message;
    char buffer[1024];

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        const auto wait = waitForInput (connection, wakeHandle, now < deadline ? (int) (deadline - now) : 0);

        if (wait == Wait::stopped)
            return;

        if (wait == Wait::timedOut)
            break;

        const auto received = ::recv (connection, buffer, sizeof (buffer), 0);

        if (received == 0)
        {
            deliver (message.toString(), connection, {});
            return;
        }

        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;

        if (received < 0 || message.getSize() + (size_t) received > maxMessageBytes)
            break;

        message.append (buffer, (size_t) received);
    }

    deliver ({}, -1, "A command line from another instance was dropped (too long, too slow or cut off)");
}

void SingleInstance::deliver (const juce::String& line, int connection, const juce::String& problem)
{
    const auto answer = connection >= 0 ? std::make_shared<Answer> (connection) : nullptr;

    juce::MessageManager::callAsync ([target = self, line, answer, problem]
    {
        auto* instance = target.get();

        if (instance == nullptr)
            return;

        if (answer == nullptr)
        {
            writeToDebugLog (problem);
            return;
        }

        if (const auto refusal = instance->refuseCommandLine != nullptr ? instance->refuseCommandLine() : juce::String();
            refusal.isNotEmpty())
        {
            answer->send (refusal);
            return;
        }

        // Told before the line is acted on: opening a show takes a while,
        // and the sender need not wait for it.
        answer->send (juce::String::charToString (takenAnswer));

        if (instance->onCommandLine != nullptr)
            instance->onCommandLine (line);
    });
}

bool SingleInstance::sendToFirst (const juce::String& commandLine, juce::String* refusal) const
{
    sockaddr_un address;

    if (socketFile == juce::File() || ! makeAddress (socketFile, address))
        return false;

    const auto bytes = commandLine.toStdString();

    if (bytes.size() > maxMessageBytes)
        return false;

    // The first program may have taken the lock a moment ago and not be
    // listening yet.
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        const auto handle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (handle < 0)
            return false;

        if (::connect (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
        {
            size_t sent = 0;

            while (sent < bytes.size())
            {
                const auto written = ::send (handle, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

                if (written <= 0)
                    break;

                sent += (size_t) written;
            }

            const auto taken = sent == bytes.size() && ::shutdown (handle, SHUT_WR) == 0 && waitForAnswer (handle, refusal);
            ::close (handle);
            return taken;
        }

        ::close (handle);
        juce::Thread::sleep (50);
    }

    return false;
}
