/*
 * Logs each refusal and passes it to the user's notice, at once or through a waiting list while no
 * notice is set. setAside moves the file first and then calls report, so the message can name the
 * file's new place. The callback, the waiting list and the paths already told live in one static
 * object without a lock.
 */
#include "storage/RefusedFile.h"

#include "storage/AppSettings.h"
#include "storage/SafeXmlFile.h"

#include <set>
#include <utility>
#include <vector>

namespace RefusedFile
{
namespace
{
    struct Notices
    {
        std::function<void (const juce::String&, const juce::String&)> show;
        std::vector<std::pair<juce::String, juce::String>> waiting;
        std::set<juce::String> told;
    };

    Notices& getNotices()
    {
        static Notices notices;
        return notices;
    }
} // namespace

void setNotice (std::function<void (const juce::String&, const juce::String&)> show)
{
    auto& notices = getNotices();
    notices.show = std::move (show);

    if (notices.show == nullptr)
        return;

    // The list is emptied before show runs, so setting a notice again, even from inside show, does
    // not repeat these messages.
    const auto waiting = std::exchange (notices.waiting, {});

    for (const auto& [fileName, message] : waiting)
        notices.show (fileName, message);
}

bool setAside (const juce::File& file, const juce::String& why)
{
    const auto aside = SafeXmlFile::keepAside (file);

    if (aside == juce::File())
    {
        report (file, why + "; it could not be moved aside, so it stays as it is");
        return false;
    }

    report (file, why + "; it was kept as " + aside.getFileName());
    return true;
}

void report (const juce::File& file, const juce::String& message)
{
    writeToDebugLog (file.getFileName() + " refused: " + message);

    auto& notices = getNotices();

    // A path counts as told even while its message is still waiting, so the first message is the
    // one shown and later ones reach only the log.
    if (! notices.told.insert (file.getFullPathName()).second)
        return;

    if (notices.show != nullptr)
        notices.show (file.getFileName(), message);
    else
        notices.waiting.emplace_back (file.getFileName(), message);
}
} // namespace RefusedFile
