#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The record into which a MIDI Show Control message (system exclusive F0 7F,
// device id, 02, command format, command, data, F7) is parsed, and the rule by
// which a receiver accepts it. For a GO (command 1) the data hold Q_number,
// Q_list and Q_path, each ended by a zero byte.
//
// Threads: the cue list manager's timer thread parses and reads the parsed
// fields; the message thread sets `enabled` and `acceptedDeviceId` (atomics)
// from the settings.
class MidiShowControlMessage
{
public:
    static constexpr int goCommand = 1;
    static constexpr int allCallDeviceId = 0x7f;

    MidiShowControlMessage() = default;

    // True for F0 7F <device id> 02 ... longer than 5 bytes: what the cue lists
    // check before they parse.
    static bool isMidiShowControl (const juce::MidiMessage&);

    // Parses the message into this record. Every read stays inside the
    // message, and the texts are decoded as UTF-8 with invalid bytes replaced,
    // so a truncated or garbled message gives short or empty fields, never a
    // read past its end. A message that is not MIDI Show Control leaves the
    // record empty and unaccepted. Problems go to the debug log. Returns
    // whether the message was well formed.
    bool parse (const juce::MidiMessage&);

    // Whether a receiver with these settings answers the last parsed message:
    // enabled, and either the message is for this receiver's id, the receiver
    // answers every id (127), or the message is sent to all (device id 127).
    bool accepts() const noexcept;

    int getDeviceId() const noexcept { return deviceId; }
    int getCommand() const noexcept { return command; }
    int getCommandFormat() const noexcept { return commandFormat; }
    const juce::String& getQNumber() const noexcept { return qNumber; }
    const juce::String& getQList() const noexcept { return qList; }
    const juce::String& getQPath() const noexcept { return qPath; }

    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled); }
    bool isEnabled() const noexcept { return enabled.load(); }
    void setAcceptedDeviceId (int id) noexcept { acceptedDeviceId.store (id); }
    int getAcceptedDeviceId() const noexcept { return acceptedDeviceId.load(); }

private:
    void clearParsedFields() noexcept;

    int deviceId = 0;
    int command = 0;
    int commandFormat = 0;
    juce::String qNumber, qList, qPath;
    bool parsedOk = false;

    std::atomic<bool> enabled { false };
    std::atomic<int> acceptedDeviceId { 0 };
};
