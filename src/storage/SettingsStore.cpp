#include "storage/SettingsStore.h"

#include "storage/SettingsWrites.h"

namespace
{
    // The framework's own timer is left unused: its write cannot say why it
    // failed.
    juce::PropertiesFile::Options withoutOwnSaving (juce::PropertiesFile::Options options)
    {
        options.millisecondsBeforeSaving = -1;
        return options;
    }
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

    const auto written = SettingsWrites::write (getFile(), createDocument().toString(), writeFailure);

    if (written)
        setNeedsToBeSaved (false);

    return written;
}
