/*
 * Turns the raw bytes of a show control message into a device id, a command and cue texts, and
 * decides whether the receiver answers it. Parsing empties the previous result, checks the header
 * and splits the text fields only for a GO. The acceptance test relies on the device id and the
 * success flag left by the last parse, so it has to follow one.
 */
#include "engine/midi/MidiShowControlMessage.h"
#include "storage/AppSettings.h"

namespace
{
    constexpr juce::juce_wchar replacementCharacter = 0xfffd;

    // Decodes bytes as UTF-8; every byte that does not start or continue a
    // valid sequence (overlong forms, surrogates and values past U+10FFFF
    // included) becomes U+FFFD. Sets `replaced` when that happened.
    juce::String decodeUtf8 (const juce::uint8* bytes, int numBytes, bool& replaced)
    {
        juce::String text;
        text.preallocateBytes ((size_t) numBytes + 1);
        int i = 0;

        while (i < numBytes)
        {
            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                text += (juce::juce_wchar) lead;
                ++i;
                continue;
            }

            int length = 0;
            juce::juce_wchar value = 0, minimum = 0;

            // For C3 A9 the lead gives length 2 and value 3, and the loop shifts in 29 hex to
            // reach E9, above the minimum of 80. C0 80 ends at 0, below that minimum, and is
            // refused as overlong.
            if ((lead & 0xe0) == 0xc0)      { length = 2; value = lead & 0x1f; minimum = 0x80; }
            else if ((lead & 0xf0) == 0xe0) { length = 3; value = lead & 0x0f; minimum = 0x800; }
            else if ((lead & 0xf8) == 0xf0) { length = 4; value = lead & 0x07; minimum = 0x10000; }

            // Length stays 0 for a stray continuation byte, and a sequence running past the end is
            // refused before its bytes are read.
            bool valid = length > 0 && i + length <= numBytes;

            for (int k = 1; valid && k < length; ++k)
            {
                const auto next = bytes[i + k];
                valid = (next & 0xc0) == 0x80;
                value = (value << 6) | (next & 0x3f);
            }

            valid = valid && value >= minimum && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff);

            if (valid)
            {
                text += value;
                i += length;
            }
            else
            {
                text += replacementCharacter;
                replaced = true;
                // Only one byte is skipped, so E2 41 gives a replacement character and then a
                // readable A.
                ++i;
            }
        }

        return text;
    }

    // The bytes from `position` up to the next zero byte or `end`.
    int fieldLength (const juce::uint8* data, int position, int end) noexcept
    {
        int length = 0;

        while (position + length < end && data[position + length] != 0)
            ++length;

        return length;
    }
}

bool MidiShowControlMessage::isMidiShowControl (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    // The size is tested first; more than 5 bytes also guarantees the command byte that parse
    // reads at index 5.
    return size > 5 && data[0] == 0xf0 && data[1] == 0x7f && data[3] == 0x02;
}

void MidiShowControlMessage::clearParsedFields() noexcept
{
    // The enabled flag and the accepted id are settings, not parse results, so they are left alone
    // here.
    deviceId = 0;
    command = 0;
    commandFormat = 0;
    qNumber = {};
    qList = {};
    qPath = {};
    parsedOk = false;
}

bool MidiShowControlMessage::parse (const juce::MidiMessage& message)
{
    clearParsedFields();

    if (! isMidiShowControl (message))
    {
        writeToDebugLog ("MIDI Show Control: ignored a message of " + juce::String (message.getRawDataSize())
                         + " bytes that is not MIDI Show Control");
        return false;
    }

    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();

    deviceId = data[2];
    commandFormat = data[4];
    command = data[5];
    parsedOk = true;

    // Other commands still count as parsed, with their cue texts left empty.
    if (command != goCommand)
        return true;

    // The data run from byte 6 up to the closing F7; a message cut short
    // before its F7 still gives what it holds.
    const bool terminated = data[size - 1] == 0xf7;
    const int end = terminated ? size - 1 : size;

    if (! terminated)
        writeToDebugLog ("MIDI Show Control: a GO without its closing F7 (" + juce::String (size) + " bytes)");

    bool replaced = false;
    juce::String* fields[] = { &qNumber, &qList, &qPath };
    int position = 6;

    // After F0 7F 01 02 01 01, the bytes 35 00 31 00 F7 give end 10: Q_number is "5" from position
    // 6, Q_list is "1" from position 8, and position 10 ends the loop with Q_path empty.
    for (auto* field : fields)
    {
        if (position >= end)
            break;

        const auto length = fieldLength (data, position, end);
        *field = decodeUtf8 (data + position, length, replaced);
        position += length + 1;
    }

    if (replaced)
        writeToDebugLog ("MIDI Show Control: a GO whose cue fields are not valid text; invalid bytes replaced");

    return true;
}

bool MidiShowControlMessage::accepts() const noexcept
{
    if (! parsedOk || ! enabled.load())
        return false;

    const auto accepted = acceptedDeviceId.load();
    return accepted == deviceId || accepted == allCallDeviceId || deviceId == allCallDeviceId;
}
