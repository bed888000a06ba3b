#include "app/crash/CrashSignals.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
    constexpr int caughtSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
    constexpr size_t alternateStackBytes = 64 * 1024;
    constexpr int maxFrames = 64;

    // Set before the handlers are installed, read only by the handler.
    char reportPath[PATH_MAX] = {};

    // A pipe through which the handler tries whether memory can be read:
    // write() says EFAULT where a plain read would fault inside the handler.
    int probePipe[2] = { -1, -1 };

    // The first crashing thread writes the report; any other goes straight on
    // to the default action.
    std::atomic<bool> reporting { false };
    static_assert (std::atomic<bool>::is_always_lock_free, "the handler may not take a lock");

    //==========================================================================
    // Writing without the C library's formatting, which may allocate or lock.
    void writeText (int fd, const char* text)
    {
        auto remaining = std::strlen (text);

        while (remaining > 0)
        {
            const auto written = ::write (fd, text, remaining);

            if (written <= 0)
            {
                if (written < 0 && errno == EINTR)
                    continue;

                return;
            }

            text += written;
            remaining -= (size_t) written;
        }
    }

    // Decimal, or hexadecimal with a "0x" in front, at least minDigits long.
    void writeNumber (int fd, unsigned long long value, unsigned base = 10, int minDigits = 1)
    {
        char digits[32];
        int length = 0;

        do
        {
            const auto digit = (int) (value % base);
            digits[length++] = (char) (digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= base;
        } while (value != 0 || length < minDigits);

        char text[36];
        int at = 0;

        if (base == 16)
        {
            text[at++] = '0';
            text[at++] = 'x';
        }

        while (length > 0)
            text[at++] = digits[--length];

        text[at] = 0;
        writeText (fd, text);
    }

    const char* nameOf (int signalNumber)
    {
        switch (signalNumber)
        {
            case SIGSEGV: return "SIGSEGV (segmentation fault)";
            case SIGBUS:  return "SIGBUS (bus error)";
            case SIGILL:  return "SIGILL (illegal instruction)";
            case SIGFPE:  return "SIGFPE (arithmetic error)";
            case SIGABRT: return "SIGABRT (abort)";
            default:      return "unknown signal";
        }
    }

    // The UTC date and time of a moment in seconds since 1970, by arithmetic
    // alone (days to a civil date in 400-year eras of the Gregorian
    // calendar, each year counted from March): gmtime is not safe in a
    // signal handler.
    void writeUtcTime (int fd, long long seconds)
    {
        auto days = seconds / 86400;
        auto secondOfDay = seconds % 86400;

        if (secondOfDay < 0)
        {
            secondOfDay += 86400;
            --days;
        }

        days += 719468;
        const auto era = (days >= 0 ? days : days - 146096) / 146097;
        const auto dayOfEra = days - era * 146097;
        const auto yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const auto shiftedMonth = (5 * dayOfYear + 2) / 153;
        const auto day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
        const auto month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
        const auto year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

        writeNumber (fd, (unsigned long long) year, 10, 4);
        writeText (fd, "-");
        writeNumber (fd, (unsigned long long) month, 10, 2);
        writeText (fd, "-");
        writeNumber (fd, (unsigned long long) day, 10, 2);
        writeText (fd, " ");
        writeNumber (fd, (unsigned long long) (secondOfDay / 3600), 10, 2);
        writeText (fd, ":");
        writeNumber (fd, (unsigned long long) (secondOfDay / 60 % 60), 10, 2);
        writeText (fd, ":");
        writeNumber (fd, (unsigned long long) (secondOfDay % 60), 10, 2);
        writeText (fd, " UTC");
    }

    //==========================================================================
    // Where it finds no unwind tables, the unwinder reads the few bytes at
    // the program counter to see whether they return from a signal.
    constexpr size_t codeBytesRead = 16;

    bool isReadable (uintptr_t address, size_t numBytes)
    {
        if (probePipe[1] < 0 || address == 0)
            return false;

        const auto written = ::write (probePipe[1], reinterpret_cast<const void*> (address), numBytes);
        char drain[sizeof (uintptr_t)];

        while (::read (probePipe[0], drain, sizeof (drain)) > 0)
        {
        }

        return written == (ssize_t) numBytes;
    }

    // The interrupted code's program counter and stack pointer as the
    // signal's context holds them, and, right after a call, the return
    // address the call left and the caller's stack pointer.
#if defined(__x86_64__)
    #define KESTRUM_UNWINDS_FROM_CONTEXT 1
    using Register = greg_t;
    Register& programCounter (ucontext_t& context) { return context.uc_mcontext.gregs[REG_RIP]; }
    Register& stackPointer (ucontext_t& context) { return context.uc_mcontext.gregs[REG_RSP]; }

    bool readCallersFrame (ucontext_t& context, uintptr_t& returnAddress, uintptr_t& callerSp)
    {
        const auto sp = (uintptr_t) stackPointer (context);

        if (! isReadable (sp, sizeof (returnAddress)))
            return false;

        std::memcpy (&returnAddress, reinterpret_cast<const void*> (sp), sizeof (returnAddress));
        callerSp = sp + sizeof (returnAddress);
        return true;
    }
#elif defined(__aarch64__)
    #define KESTRUM_UNWINDS_FROM_CONTEXT 1
    using Register = unsigned long long;
    Register& programCounter (ucontext_t& context) { return context.uc_mcontext.pc; }
    Register& stackPointer (ucontext_t& context) { return context.uc_mcontext.sp; }

    bool readCallersFrame (ucontext_t& context, uintptr_t& returnAddress, uintptr_t& callerSp)
    {
        returnAddress = (uintptr_t) context.uc_mcontext.regs[30];
        callerSp = (uintptr_t) stackPointer (context);
        return true;
    }
#else
    #define KESTRUM_UNWINDS_FROM_CONTEXT 0
#endif

    int indexOf (void* const* frames, int count, uintptr_t address)
    {
        for (int i = 0; i < count; ++i)
            if (reinterpret_cast<uintptr_t> (frames[i]) == address)
                return i;

        return -1;
    }

    void writeFrames (int fd, void* const* frames, int count)
    {
        if (count > 0)
            ::backtrace_symbols_fd (frames, count, fd);
    }

    // The unwinder runs through the handler's frames and the kernel's signal
    // frame into the interrupted code; only that code's frames are written,
    // from the faulting one outwards. Where the program counter points at no
    // code (a call through a bad function pointer), the unwinder finds no way
    // on from it, and reading the instructions there would fault again: the
    // faulting address is written alone, and the callers are unwound from the
    // return address the call left, by pointing the signal's context there
    // for as long as the unwinder reads it.
    void writeBacktrace (int fd, ucontext_t* context)
    {
        void* frames[maxFrames];

#if KESTRUM_UNWINDS_FROM_CONTEXT
        if (context == nullptr)
        {
            writeFrames (fd, frames, ::backtrace (frames, maxFrames));
            return;
        }

        const auto faultingPc = (uintptr_t) programCounter (*context);

        if (isReadable (faultingPc, codeBytesRead))
        {
            const auto count = ::backtrace (frames, maxFrames);
            const auto first = indexOf (frames, count, faultingPc);

            if (first >= 0 && first + 1 < count)
            {
                writeFrames (fd, frames + first, count - first);
                return;
            }
        }

        frames[0] = reinterpret_cast<void*> (faultingPc);
        writeFrames (fd, frames, 1);

        uintptr_t returnAddress = 0, callerSp = 0;

        if (! readCallersFrame (*context, returnAddress, callerSp))
            return;

        // One byte back is inside the call instruction, so the unwinder
        // looks the caller up rather than whatever follows the call.
        const auto inCall = returnAddress - 1;

        if (returnAddress == 0 || ! isReadable (inCall, codeBytesRead))
            return;

        const auto savedPc = programCounter (*context);
        const auto savedSp = stackPointer (*context);
        programCounter (*context) = (Register) inCall;
        stackPointer (*context) = (Register) callerSp;

        const auto count = ::backtrace (frames, maxFrames);
        programCounter (*context) = savedPc;
        stackPointer (*context) = savedSp;

        const auto first = indexOf (frames, count, inCall);

        if (first < 0)
        {
            frames[0] = reinterpret_cast<void*> (returnAddress);
            writeFrames (fd, frames, 1);
            return;
        }

        frames[first] = reinterpret_cast<void*> (returnAddress);
        writeFrames (fd, frames + first, count - first);
#else
        juce::ignoreUnused (context);
        writeFrames (fd, frames, ::backtrace (frames, maxFrames));
#endif
    }

    void writeReport (int fd, int signalNumber, const siginfo_t* info, void* context)
    {
        writeText (fd, "Kestrum crash report\n\nSignal: ");
        writeText (fd, nameOf (signalNumber));
        writeText (fd, ", number ");
        writeNumber (fd, (unsigned long long) signalNumber);

        if (info != nullptr && info->si_code <= 0)
        {
            // SI_USER, SI_QUEUE, SI_TKILL: sent by a process, not by a fault.
            writeText (fd, ", sent by process ");
            writeNumber (fd, (unsigned long long) info->si_pid);
        }
        else if (info != nullptr && (signalNumber == SIGSEGV || signalNumber == SIGBUS))
        {
            writeText (fd, ", address ");
            writeNumber (fd, (unsigned long long) (uintptr_t) info->si_addr, 16);
        }

        timespec now {};
        ::clock_gettime (CLOCK_REALTIME, &now);
        writeText (fd, "\nTime: ");
        writeUtcTime (fd, (long long) now.tv_sec);

        char threadName[17] = {};
        ::prctl (PR_GET_NAME, threadName, 0, 0, 0);
        const auto thread = (pid_t) ::syscall (SYS_gettid);

        writeText (fd, "\nThread: ");
        writeNumber (fd, (unsigned long long) thread);
        writeText (fd, " \"");
        writeText (fd, threadName);
        writeText (fd, thread == ::getpid() ? "\" (the message thread)" : "\"");
        writeText (fd, "\nProcess: ");
        writeNumber (fd, (unsigned long long) ::getpid());

        writeText (fd, "\n\nBacktrace:\n");
        writeBacktrace (fd, static_cast<ucontext_t*> (context));
    }

    void onCrashSignal (int signalNumber, siginfo_t* info, void* context)
    {
        const auto savedErrno = errno;

        if (! reporting.exchange (true) && reportPath[0] != 0)
        {
            // O_NONBLOCK: a pipe put where the report goes would otherwise
            // hold the crashed process until a reader came.
            const auto fd = ::open (reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);

            if (fd >= 0)
            {
                writeReport (fd, signalNumber, info, context);
                ::close (fd);
            }
        }

        errno = savedErrno;

        // The handler was caught once (SA_RESETHAND), so the signal now takes
        // its default action: the process ends with it and dumps its core.
        // A fault that the kernel raised comes back by itself on return; one
        // that another process sent needs raising again.
        ::raise (signalNumber);
    }
} // namespace

CrashSignals::CrashSignals (const juce::File& reportFile)
{
    const auto path = reportFile.getFullPathName().toStdString();

    if (path.empty() || path.size() >= sizeof (reportPath))
        return;

    std::memcpy (reportPath, path.c_str(), path.size() + 1);
    reporting = false;

    // The first backtrace loads the unwinder's library, which allocates: done
    // now, so that the handler's backtrace does not.
    void* frame[1];
    ::backtrace (frame, 1);

    if (::pipe2 (probePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        probePipe[0] = probePipe[1] = -1;

    // A stack overflow leaves the message thread no stack to run the handler
    // on: it gets one of its own.
    alternateStack.allocate (alternateStackBytes, true);
    stack_t stack {};
    stack.ss_sp = alternateStack.get();
    stack.ss_size = alternateStackBytes;
    ::sigaltstack (&stack, nullptr);

    for (const auto signalNumber : caughtSignals)
    {
        struct sigaction action {};
        sigemptyset (&action.sa_mask);
        action.sa_sigaction = onCrashSignal;
        action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
        ::sigaction (signalNumber, &action, nullptr);
    }

    installed = true;
}

CrashSignals::~CrashSignals()
{
    if (! installed)
        return;

    for (const auto signalNumber : caughtSignals)
    {
        struct sigaction action {};
        sigemptyset (&action.sa_mask);
        action.sa_handler = SIG_DFL;
        ::sigaction (signalNumber, &action, nullptr);
    }

    stack_t stack {};
    stack.ss_flags = SS_DISABLE;
    ::sigaltstack (&stack, nullptr);

    reportPath[0] = 0;

    for (auto& end : probePipe)
    {
        if (end >= 0)
            ::close (end);

        end = -1;
    }
}
