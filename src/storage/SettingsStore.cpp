#include "storage/SettingsStore.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

std::function<void (const SettingsStore&, const juce::String&)> SettingsStore::onWriteOutcome;

namespace
{
    // The framework's own timer is left unused: its write cannot say why it
    // failed.
    juce::PropertiesFile::Options withoutOwnSaving (juce::PropertiesFile::Options options)
    {
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    juce::String describeError (int error) { return juce::String (std::strerror (error)); }
} // namespace

SettingsStore::SettingsStore (const juce::File& file, const Options& options)
    : juce::PropertiesFile (file, withoutOwnSaving (options)),
      writes (! options.doNotSave), delayMs (options.millisecondsBeforeSaving)
{
}

SettingsStore::~SettingsStore()
{
    delay.stopTimer();

    if (writes)
        saveIfNeeded();

    // The framework's own write would try again, in silence.
    setNeedsToBeSaved (false);
}

void SettingsStore::propertyChanged()
{
    juce::PropertiesFile::propertyChanged();

    if (delayMs > 0)
        delay.startTimer (delayMs);
    else if (delayMs == 0)
        saveIfNeeded();
}

void SettingsStore::Delay::timerCallback()
{
    stopTimer();
    store.saveIfNeeded();
}

bool SettingsStore::saveIfNeeded()
{
    const juce::ScopedLock lock (getLock());
    return ! needsToBeSaved() || save();
}

juce::XmlElement SettingsStore::createDocument() const
{
    auto& self = const_cast<SettingsStore&> (*this);
    const juce::ScopedLock lock (getLock());
    const auto& values = self.getAllProperties();

    juce::XmlElement document ("PROPERTIES");

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement ("VALUE");
        element->setAttribute ("name", values.getAllKeys()[i]);

        // A value that reads as XML is kept as an element, as the
        // framework's reader expects it.
        if (auto child = juce::parseXML (values.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute ("val", values.getAllValues()[i]);
    }

    return document;
}

bool SettingsStore::save()
{
    const juce::ScopedLock lock (getLock());
    delay.stopTimer();

    if (! writes)
        return false;

    juce::String failure;
    const auto written = writeWhole (getFile(), createDocument().toString(), failure);

    if (written)
        setNeedsToBeSaved (false);

    if (failure != writeFailure)
    {
        writeFailure = failure;

        if (onWriteOutcome != nullptr)
            onWriteOutcome (*this, writeFailure);
    }

    return written;
}

bool SettingsStore::writeWhole (const juce::File& target, const juce::String& text, juce::String& failure)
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

    if (error == 0 && ::rename (temporaryPath.toRawUTF8(), path.toRawUTF8()) != 0)
        error = errno;

    if (error != 0)
    {
        failure = path + " could not be written: " + describeError (error);
        return false;
    }

    return true;
}
