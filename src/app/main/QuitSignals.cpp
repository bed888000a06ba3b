#include "app/main/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    volatile sig_atomic_t signalPipe = -1;

    constexpr int quitSignalNumbers[] = { SIGINT, SIGTERM, SIGHUP };

    using Handler = void (*) (int);

    Handler currentHandler (int signalNumber)
    {
        struct sigaction current {};
        return sigaction (signalNumber, nullptr, &current) == 0 ? current.sa_handler : SIG_DFL;
    }

    void onSignal (int)
    {
        const auto savedErrno = errno;

        if (signalPipe >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write (signalPipe, &byte, 1);
        }

        errno = savedErrno;
    }

    void setHandler (int signalNumber, Handler handler)
    {
        struct sigaction action {};
        sigemptyset (&action.sa_mask);
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART;
        sigaction (signalNumber, &action, nullptr);
    }
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested) : onQuit (std::move (onQuitRequested))
{
    if (::pipe2 (pipeHandles, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (pipeHandles[0], [this] (int handle)
    {
        char bytes[16];

        while (::read (handle, bytes, sizeof (bytes)) > 0)
        {
        }

        // Called from the loop's watch of the pipe, as input events are: the
        // quit runs message loops of its own, which nest there as they do for
        // a click on the close button.
        if (onQuit != nullptr)
            onQuit();
    });

    signalPipe = pipeHandles[1];
    for (const auto signalNumber : quitSignalNumbers)
    {
        // A program started to outlive its terminal (nohup) keeps doing so.
        if (signalNumber == SIGHUP && currentHandler (SIGHUP) == SIG_IGN)
            continue;

        setHandler (signalNumber, onSignal);
    }
}

QuitSignals::~QuitSignals()
{
    if (pipeHandles[0] < 0)
        return;

    for (const auto signalNumber : quitSignalNumbers)
        if (currentHandler (signalNumber) == onSignal)
            setHandler (signalNumber, SIG_DFL);

    signalPipe = -1;

    juce::LinuxEventLoop::unregisterFdCallback (pipeHandles[0]);
    ::close (pipeHandles[0]);
    ::close (pipeHandles[1]);
}
