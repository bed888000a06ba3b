#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// A settings file of the program: the framework's properties file, whose
// values are written by the store itself through SettingsWrites, so that a
// write that fails (a file system remounted read-only, a full disk) is known,
// with the reason, and told rather than dropped in silence; the values stay in
// memory and the next write tries again. The file and its format are the
// framework's: XML, a value that reads as XML kept as an element. Message
// thread.
class SettingsStore : public juce::PropertiesFile
{
public:
    // Writes options.millisecondsBeforeSaving after each change (not at all
    // when it is negative, at once when it is 0).
    SettingsStore (const juce::File&, const Options&);
    ~SettingsStore() override;

    // These hide the framework's own, so that every write the program asks
    // for is checked. False when the write failed; getWriteFailure says why.
    bool saveIfNeeded();
    bool save();

    // Why the last write failed, naming the file; empty when it worked.
    const juce::String& getWriteFailure() const noexcept { return writeFailure; }

    // The document a write puts into the file.
    juce::XmlElement createDocument() const;

protected:
    void propertyChanged() override;

private:
    struct Delay : public juce::Timer
    {
        explicit Delay (SettingsStore& s) : store (s) {}
        void timerCallback() override;
        SettingsStore& store;
    };

    Delay delay { *this };
    bool writes = true;
    int delayMs = -1;
    juce::String writeFailure;

    JUCE_DECLARE_NON_COPYABLE (SettingsStore)
};
