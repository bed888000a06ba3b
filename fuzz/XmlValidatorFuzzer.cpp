#include "storage/SafeXmlFile.h"
#include "storage/XmlValidator.h"

#include <cstdint>

// Feeds arbitrary bytes to the XML checker and, when it passes them, to the
// framework's parser as the safe reader does. Besides the sanitizers' own
// findings (a stack overflow in the framework's recursive parser above all)
// it checks that a refusal always comes with a reason and that what the
// framework writes back of an accepted document passes the checker again, so
// that every file the program saves can be read back.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto refusal = XmlValidator::check (data, size, SafeXmlFile::maxDepth);

    if (refusal.isNotEmpty())
        return 0;

    juce::String error;
    const auto element = SafeXmlFile::parse (juce::String::createStringFromData (data, (int) size), error);

    if (element == nullptr)
    {
        if (error.isEmpty())
            __builtin_trap();

        return 0;
    }

    const auto rewritten = element->toString();

    if (XmlValidator::check (rewritten.toRawUTF8(), rewritten.getNumBytesAsUTF8(), SafeXmlFile::maxDepth).isNotEmpty())
        __builtin_trap();

    return 0;
}
