/*
 * Builds the raw MIDI messages for the surface's display, encoder rings and wake-up. Text is
 * fitted to its cell or line first, then framed as system exclusive; rings use plain controller
 * messages.
 */
#include "control/mackie/MackieMessages.h"

namespace
{
    const juce::uint8 header[] = { 0xf0, 0x00, 0x00, 0x66, 0x14 };
    constexpr juce::uint8 writeDisplay = 0x12;

    juce::MidiMessage systemExclusive (std::initializer_list<juce::uint8> command, const juce::String& text = {})
    {
        juce::MemoryBlock bytes (header, sizeof (header));

        for (auto b : command)
            bytes.append (&b, 1);

        // A character outside 7-bit ASCII would put a status byte inside the
        // message and cut it short at the surface.
        for (auto c : text)
        {
            // One character always gives one byte, so widths counted in characters hold: "é"
            // becomes a single "?".
            const auto b = (juce::uint8) (c < 0x80 ? c : '?');
            bytes.append (&b, 1);
        }

        const juce::uint8 end = 0xf7;
        bytes.append (&end, 1);
        return juce::MidiMessage (bytes.getData(), (int) bytes.getSize());
    }

    // Never shortens, so displayCell has to cut the text itself.
    juce::String padded (const juce::String& text, int width)
    {
        return text + juce::String::repeatedString (" ", juce::jmax (0, width - text.length()));
    }
}

namespace mackie
{
juce::MidiMessage displayCell (int strip, int row, const juce::String& text)
{
    // Dropping spaces leaves room for more letters: "Low Cut" becomes "LowCut". The last column
    // stays blank to part neighbouring cells, and the fixed width overwrites all of the old text.
    const auto shown = padded (padded (text.removeCharacters (" "), cellWidth).substring (0, cellWidth - 1), cellWidth);
    const auto position = (juce::uint8) ((row * numStrips + strip) * cellWidth);
    return systemExclusive ({ writeDisplay, position }, shown);
}

juce::MidiMessage displayLine (int row, const juce::String& text)
{
    return systemExclusive ({ writeDisplay, (juce::uint8) (row * lineWidth) }, padded (text, lineWidth));
}

juce::MidiMessage encoderRing (int strip, float value)
{
    // Rounds down: 0.5 gives 5 segments, 1.0 and above give 11, and zero or less gives 0.
    const auto segments = value > 0.0f ? (int) (juce::jmin (value, 1.0f) * 11.0f) : 0;
    return juce::MidiMessage::controllerEvent (1, 0x30 + strip, segments);
}

juce::Array<juce::MidiMessage> initialisationMessages()
{
    return { systemExclusive ({ 0x03, 0x00 }), systemExclusive ({ 0x08, 0x00 }),
             systemExclusive ({ 0x61 }), systemExclusive ({ 0x62 }) };
}
} // namespace mackie
