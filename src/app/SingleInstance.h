#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Only one program runs per settings folder. The first to start holds an
// exclusive lock on "instance.lock" there and listens on "instance.sock"
// beside it (a folder path too long for a socket name moves the socket to
// $XDG_RUNTIME_DIR). A program started while another holds the lock sends
// its command line to that one and ends without touching anything.
//
// The socket is the user's alone (mode 0600), and a connection from another
// user is refused by the peer's credentials, whatever the file mode says.
// Message thread.
class SingleInstance
{
public:
    // Takes the lock and starts listening when no other program holds it.
    explicit SingleInstance (const juce::File& lockFile);
    ~SingleInstance();

    // True when this program is the one that runs.
    bool isFirst() const noexcept { return lockHandle >= 0; }

    // Hands the command line to the program holding the lock; false when it
    // could not be reached.
    bool sendToFirst (const juce::String& commandLine) const;

    // Called on the message thread with each command line another program
    // sent (at most maxMessageBytes of UTF-8; longer ones are dropped).
    std::function<void (const juce::String& commandLine)> onCommandLine;

    static constexpr size_t maxMessageBytes = 4096;

    // Where the socket lies for a lock file.
    static juce::File getSocketFile (const juce::File& lockFile);

private:
    void startListening();
    void acceptConnection();

    juce::File socketFile;
    int lockHandle = -1;
    int listenHandle = -1;

    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};
