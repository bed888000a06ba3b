#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Only one program runs per settings folder. The first to start holds an
// exclusive lock on "instance.lock" there and listens on "instance.sock"
// beside it (a folder path too long for a socket name moves the socket to
// $XDG_RUNTIME_DIR). A program started while another holds the lock sends
// its command line to that one and ends without touching anything. A lock
// file that cannot be opened or locked (a folder in its place, a file the
// user may not open) is told apart from one another program holds; one that
// may only be read (immutable, or on a read-only file system) is locked all
// the same.
//
// The socket is the user's alone (mode 0600), and a connection from another
// user is refused by the peer's credentials, whatever the file mode says.
//
// A thread of its own accepts and reads the connections, so that a peer that
// is slow or says nothing never holds the message thread: a whole command
// line must arrive within receiveDeadlineMs of the connection, or it is
// dropped. Construction, destruction, onCommandLine and refuseCommandLine
// belong to the message thread.
//
// Each command line read whole is answered, from the message thread: taken,
// or refused with the reason (a program that is quitting takes none, and one
// that ends before it got to the line refuses it so), so that the program
// that sent it knows whether it was taken.
class SingleInstance : private juce::Thread
{
public:
    // Takes the lock and starts listening when no other program holds it.
    explicit SingleInstance (const juce::File& lockFile);
    ~SingleInstance() override;

    // True when this program is the one that runs.
    bool isFirst() const noexcept { return lockHandle >= 0; }

    // True when another program holds the lock. Neither this nor isFirst
    // when the lock could not be taken at all (getLockProblem says why):
    // that is no sign of another program.
    bool isAnotherRunning() const noexcept { return lockHandle < 0 && lockProblem.isEmpty(); }
    const juce::String& getLockProblem() const noexcept { return lockProblem; }

    // Hands the command line to the program holding the lock, and waits for
    // its answer: true when it took the line (or did not answer within
    // answerDeadlineMs: it holds the line then). False when it refused it,
    // with the reason in `refusal` (for example "is quitting"), or when it
    // could not be reached or ended before it answered (`refusal` empty).
    bool sendToFirst (const juce::String& commandLine, juce::String* refusal = nullptr) const;

    // Called on the message thread with each command line another program
    // sent (at most maxMessageBytes of UTF-8; longer ones are dropped).
    std::function<void (const juce::String& commandLine)> onCommandLine;

    // Asked on the message thread as each command line arrives, before
    // onCommandLine: a reason refuses the line (onCommandLine is not called)
    // and is what the sender hears; nothing takes it.
    std::function<juce::String()> refuseCommandLine;

    static constexpr size_t maxMessageBytes = 4096;

    // How long a peer has for its whole command line, from its connection.
    static constexpr int receiveDeadlineMs = 1000;

    // How long a sender waits for the answer to its command line.
    static constexpr int answerDeadlineMs = 20000;

    // Where the socket lies for a lock file.
    static juce::File getSocketFile (const juce::File& lockFile);

private:
    void startListening();
    void run() override;

    // Reads one accepted connection to its end within the deadline; the
    // outcome goes to the message thread, which answers on the connection.
    void receiveFrom (int connection);
    void deliver (const juce::String& line, int connection, const juce::String& problem);

    juce::File socketFile;
    juce::String lockProblem;
    int lockHandle = -1;
    int listenHandle = -1; // read by the thread, closed once it has stopped
    int wakeHandle = -1;   // an eventfd: written to stop the thread

    // Taken on the message thread at construction; copied by the thread to
    // post what it read.
    juce::WeakReference<SingleInstance> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SingleInstance)
    JUCE_DECLARE_NON_COPYABLE (SingleInstance)
};
