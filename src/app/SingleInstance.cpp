/*
 * Decides by a lock on a file which program is first, and passes command lines to it over a Unix
 * stream socket. The constructor takes the lock and only then opens the listener. The event loop
 * runs acceptConnection, which reads until the sender closes and hands the text to onCommandLine;
 * sendToFirst is the sending end. Messages carry no length or terminator: the closed connection
 * marks the end. Both handles stay -1 until their step succeeds, and the destructor relies on
 * that.
 */
#include "app/SingleInstance.h"
#include "app/AppSettings.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    bool fitsSocketName (const juce::File& file)
    {
        // Strictly less leaves room for the terminating zero, which the byte count leaves out: a
        // 108-byte sun_path takes a path of at most 107 bytes.
        return file.getFullPathName().getNumBytesAsUTF8() < sizeof (sockaddr_un::sun_path);
    }

    bool makeAddress (const juce::File& file, sockaddr_un& address)
    {
        if (! fitsSocketName (file))
            return false;

        // Zeroed first, so that the path copied below, at most one byte short of the array, ends
        // in a zero.
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        return true;
    }

    // Waits for the peer's next bytes at most this long, so that a peer that
    // connects and then says nothing cannot hold the message thread.
    constexpr int receiveTimeoutMs = 1000;
} // namespace

juce::File SingleInstance::getSocketFile (const juce::File& lockFile)
{
    const auto beside = lockFile.getSiblingFile ("instance.sock");

    if (fitsSocketName (beside))
        return beside;

    // One name per settings folder, so programs of different folders do not
    // meet.
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    // An unset variable arrives here as an empty string. The empty File returned means no socket,
    // and both startListening and sendToFirst test for it.
    if (! juce::File::isAbsolutePath (runtime))
        return {};

    const auto folderHash = juce::String::toHexString (lockFile.getParentDirectory().getFullPathName().hashCode64());
    return juce::File (runtime).getChildFile ("kestrum-" + folderHash + ".sock");
}

SingleInstance::SingleInstance (const juce::File& lockFile) : socketFile (getSocketFile (lockFile))
{
    const auto handle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (handle < 0)
    {
        // Without a lock file nobody can tell who runs: this one does.
        writeToDebugLog ("instance.lock could not be opened: " + juce::String (std::strerror (errno)));
        return;
    }

    // LOCK_NB makes a held lock fail at once instead of waiting. The kernel drops the lock when
    // its holder dies, so a crash leaves no stale one, even though the file stays.
    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (handle);
        return;
    }

    lockHandle = handle;
    startListening();
}

SingleInstance::~SingleInstance()
{
    // Only the program that listens deletes the socket file; a second one would cut off the first.
    // The lock goes last, so a successor cannot bind its own socket before the old file is
    // deleted.
    if (listenHandle >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (listenHandle);
        ::close (listenHandle);
        socketFile.deleteFile();
    }

    if (lockHandle >= 0)
        ::close (lockHandle);
}

void SingleInstance::startListening()
{
    sockaddr_un address;

    // Giving up here or below keeps the lock: this program is still the first, but others cannot
    // reach it.
    if (socketFile == juce::File() || ! makeAddress (socketFile, address))
        return;

    const auto handle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (handle < 0)
        return;

    // Whoever held the lock before has gone; its socket is stale.
    ::unlink (address.sun_path);

    // Created without any permission for others from the start.
    const auto previousMask = ::umask (0077);
    // bind creates the socket file and fails if the name exists, hence the unlink before it. The
    // mask belongs to the whole process, so it is put back straight afterwards.
    const auto bound = ::bind (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    ::umask (previousMask);

    if (! bound || ::chmod (address.sun_path, 0600) != 0 || ::listen (handle, 8) != 0)
    {
        ::close (handle);
        return;
    }

    listenHandle = handle;
    juce::LinuxEventLoop::registerFdCallback (listenHandle, [this] (int) { acceptConnection(); });
}

void SingleInstance::acceptConnection()
{
    // On Linux the accepted socket does not inherit the listener's non-blocking mode, so recv
    // below waits, up to the timeout set for it.
    const auto connection = ::accept4 (listenHandle, nullptr, nullptr, SOCK_CLOEXEC);

    if (connection < 0)
        return;

    ucred peer {};
    socklen_t length = sizeof (peer);

    if (::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid())
    {
        writeToDebugLog ("A command line from another user was refused");
        ::close (connection);
        return;
    }

    timeval timeout { receiveTimeoutMs / 1000, (receiveTimeoutMs % 1000) * 1000 };
    ::setsockopt (connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));

    juce::MemoryBlock message;
    char buffer[1024];
    bool complete = false;

    for (;;)
    {
        const auto received = ::recv (connection, buffer, sizeof (buffer), 0);

        if (received == 0)
        {
            // Zero bytes means the sender has closed. An empty command line is a connection closed
            // without any data, and it counts as complete too.
            complete = true;
            break;
        }

        // Tested before appending, so the message never grows past the limit: 4096 bytes in all
        // pass, 4097 end the loop with complete still false.
        if (received < 0 || message.getSize() + (size_t) received > maxMessageBytes)
            break;

        message.append (buffer, (size_t) received);
    }

    ::close (connection);

    if (! complete)
    {
        writeToDebugLog ("A command line from another instance was dropped (too long or cut off)");
        return;
    }

    if (onCommandLine != nullptr)
        onCommandLine (message.toString());
}

bool SingleInstance::sendToFirst (const juce::String& commandLine) const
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
                // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
                // connection closed by the peer into an error instead of a SIGPIPE that would end
                // this program.
                const auto written = ::send (handle, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

                if (written <= 0)
                    break;

                sent += (size_t) written;
            }

            ::close (handle);
            // True means that the system took every byte, not that the first program acted on
            // them.
            return sent == bytes.size();
        }

        ::close (handle);
        // Forty tries with 50 ms after each give the first program about two seconds to start
        // listening.
        juce::Thread::sleep (50);
    }

    return false;
}
