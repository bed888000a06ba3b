/*
 * Compares a stored plug-in state with the form its host writes and returns a readable reason when
 * the two differ. The format name, which can be cut from a type id, decides whether the VST3 test
 * runs. That test goes from the wrapper's header to its text and then to the parsed XML, each step
 * relying on the one before.
 */
#include "processors/plugins/PluginStateCheck.h"

#include "storage/SafeXmlFile.h"

namespace PluginStateCheck
{
namespace
{
// The VST3 host keeps both of the plug-in's states (component and controller)
// in one XML element, wrapped as `juce::AudioProcessor::copyXmlToBinary`
// writes it: a magic number, the text's length, the UTF-8 text, a zero byte.
constexpr juce::uint32 xmlWrapperMagic = 0x21324356;
constexpr size_t wrapperHeaderBytes = 8;

juce::String checkVst3 (const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto size = state.getSize();

    // The size test comes first: it keeps both header reads inside the block and the subtraction
    // below from wrapping under zero.
    if (size <= wrapperHeaderBytes || juce::ByteOrder::littleEndianInt (bytes) != xmlWrapperMagic)
        return "the stored VST3 state is not in the host's form";

    const auto declaredLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

    // The text must fill everything between the header and the final zero byte: a 109-byte state
    // has to declare 100.
    if (declaredLength != size - wrapperHeaderBytes - 1 || bytes[size - 1] != 0)
        return "the stored VST3 state declares " + juce::String ((juce::int64) declaredLength)
               + " bytes of text where " + juce::String ((juce::int64) (size - wrapperHeaderBytes - 1)) + " are";

    const auto* text = bytes + wrapperHeaderBytes;

    // A zero inside the text could end the string early and hide the rest from the parser.
    if (std::memchr (text, 0, declaredLength) != nullptr || ! juce::CharPointer_UTF8::isValidString (text, (int) declaredLength))
        return "the stored VST3 state's text is damaged";

    juce::String error;
    const auto xml = SafeXmlFile::parse (juce::String::fromUTF8 (text, (int) declaredLength), error);

    if (xml == nullptr || error.isNotEmpty())
        return "the stored VST3 state's text is damaged" + (error.isNotEmpty() ? ": " + error : juce::String());

    if (! xml->hasTagName ("VST3PluginState"))
        return "the stored VST3 state holds " + xml->getTagName().substring (0, 40) + " instead of a plug-in state";

    return {};
}
} // namespace

juce::String check (const juce::MemoryBlock& state, const juce::String& formatName)
{
    if (state.isEmpty())
        return {};

    if (formatName == "VST3")
        return checkVst3 (state);

    return {};
}

juce::String formatOfTypeId (const juce::String& typeId)
{
    // Without a hyphen JUCE's upToFirstOccurrenceOf would return the whole text, so that case is
    // answered with an empty string.
    return typeId.containsChar ('-') ? typeId.upToFirstOccurrenceOf ("-", false, false) : juce::String();
}
} // namespace PluginStateCheck
