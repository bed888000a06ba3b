/*
 * Puts a whole text into a file by writing a temporary file and renaming it over the target, and
 * keeps a list of the files whose last write failed. Each write passes its outcome to remember,
 * which updates that list and reports whether the outcome changed; only then does tell call
 * onOutcome. The list is shared between threads under one lock, which is held neither during disk
 * work nor while onOutcome runs.
 */
#include "storage/SettingsWrites.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SettingsWrites
{
std::function<void (const juce::File&, const juce::String&)> onOutcome;

namespace
{
    juce::String describeError (int error) { return juce::String (std::strerror (error)); }

    juce::CriticalSection& getLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    // Guarded by getLock().
    std::vector<Unwritten>& getList()
    {
        static std::vector<Unwritten> list;
        return list;
    }

    void tell (const juce::File& file, const juce::String& failure)
    {
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();

        // Without a message manager there is no queue to post to, so the listener is called
        // directly on the current thread.
        if (messages == nullptr || messages->isThisTheMessageThread())
        {
            if (onOutcome != nullptr)
                onOutcome (file, failure);

            return;
        }

        // The call runs later, so it holds its own copies of both values and tests onOutcome again
        // at that time.
        juce::MessageManager::callAsync ([file, failure] {
            if (onOutcome != nullptr)
                onOutcome (file, failure);
        });
    }

    // Remembers how the write of the file went; true when that differs from
    // how the one before went.
    bool remember (const juce::File& file, const juce::String& text, const juce::String& failure)
    {
        const juce::ScopedLock lock (getLock());
        auto& list = getList();
        const auto found = std::find_if (list.begin(), list.end(), [&] (const Unwritten& u) { return u.file == file; });
        // Copied before the branches below erase or overwrite the entry. Empty stands for a write
        // that worked: a first failure returns true, the same reason again false, and the success
        // after it true.
        const auto before = found != list.end() ? found->failure : juce::String();

        if (failure.isEmpty())
        {
            if (found != list.end())
                list.erase (found);
        }
        else if (found != list.end())
        {
            // Replaced even when the reason is the same, so that retry writes the newest text.
            found->text = text;
            found->failure = failure;
        }
        else
        {
            list.push_back ({ file, text, failure });
        }

        return before != failure;
    }
} // namespace

bool writeWhole (const juce::File& target, const juce::String& text, juce::String& failure)
{
    const auto path = target.getFullPathName();

    // Replacing a folder would remove it when empty.
    if (target.isDirectory())
    {
        failure = path + " could not be written: a folder stands in its place";
        return false;
    }

    if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
    {
        failure = path + " could not be written: its folder could not be made (" + made.getErrorMessage() + ")";
        return false;
    }

    // The temporary file is in the target's own folder, which keeps the rename within one file
    // system. Its destructor deletes what an early return leaves behind.
    juce::TemporaryFile temporary (target);
    const auto temporaryPath = temporary.getFile().getFullPathName();
    const auto bytes = text.toStdString();

    const auto handle = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (handle < 0)
    {
        failure = path + " could not be written: " + describeError (errno);
        return false;
    }

    size_t done = 0;
    int error = 0;

    // One call may take only part: if 6 of 10 bytes go out, the next starts at byte 6 with 4 left.
    // An interrupted call is repeated from the same place.
    while (done < bytes.size() && error == 0)
    {
        const auto n = ::write (handle, bytes.data() + done, bytes.size() - done);

        if (n > 0)
            done += (size_t) n;
        else if (n < 0 && errno != EINTR)
            error = errno;
    }

    // A full disk may only show when the data goes out, at the close.
    if (::close (handle) != 0 && error == 0)
        error = errno;

    // Skipped after any error, so the old file stays whole; the rename replaces it in one step.
    if (error == 0 && ::rename (temporaryPath.toRawUTF8(), path.toRawUTF8()) != 0)
        error = errno;

    if (error != 0)
    {
        failure = path + " could not be written: " + describeError (error);
        return false;
    }

    return true;
}

bool write (const juce::File& file, const juce::String& text, juce::String& failure)
{
    // writeWhole sets the reason only when it fails, and remember takes an empty one as success.
    failure = {};
    const auto written = writeWhole (file, text, failure);

    if (remember (file, text, failure))
        tell (file, failure);

    return written;
}

bool write (const juce::XmlElement& document, const juce::File& file, juce::String& failure)
{
    return write (file, document.toString(), failure);
}

std::vector<Unwritten> getUnwritten()
{
    const juce::ScopedLock lock (getLock());
    return getList();
}

void retry()
{
    // Loops over a copy, because write erases entries from the list as they succeed.
    for (const auto& unwritten : getUnwritten())
    {
        juce::String failure;
        write (unwritten.file, unwritten.text, failure);
    }
}
} // namespace SettingsWrites
