#include "DamagedXmlCorpus.h"

namespace DamagedXmlCorpus
{
namespace
{
juce::MemoryBlock textOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock concat (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock block;

    for (const auto& part : parts)
        block.append (part.getData(), part.getSize());

    return block;
}

juce::MemoryBlock first (const juce::MemoryBlock& block, size_t numBytes)
{
    return { block.getData(), juce::jmin (numBytes, block.getSize()) };
}

// The good file without the white space after its root element.
juce::MemoryBlock trimmed (const juce::MemoryBlock& good)
{
    auto size = good.getSize();

    while (size > 0 && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (juce::uint8) good[size - 1]))
        --size;

    return first (good, size);
}

// One byte put in the middle of the good file.
juce::MemoryBlock withByteInTheMiddle (const juce::MemoryBlock& good, char byte)
{
    const auto middle = good.getSize() / 2;
    auto block = first (good, middle);
    block.append (&byte, 1);
    block.append (static_cast<const char*> (good.getData()) + middle, good.getSize() - middle);
    return block;
}

// Without a byte order mark nothing says it is not UTF-8.
juce::MemoryBlock asUtf16 (const juce::MemoryBlock& good)
{
    juce::MemoryOutputStream out;

    for (auto c : good.toString())
        out.writeShort ((short) c);

    return out.getMemoryBlock();
}

// The name of the good file's root element: nesting under it gets past a
// reader that looks at the root's name before it reads the rest.
juce::String rootNameOf (const juce::MemoryBlock& good)
{
    const auto text = good.toString();

    for (int i = text.indexOfChar ('<'); i >= 0; i = text.indexOfChar (i + 1, '<'))
        if (juce::CharacterFunctions::isLetter (text[i + 1]))
            return text.substring (i + 1).initialSectionContainingOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.:");

    return "a";
}

// A well-formed document of about 100 MB: only the size cap stops it.
juce::MemoryBlock hundredMegabytes()
{
    juce::MemoryBlock block;
    block.ensureSize (100 * 1024 * 1024 + 64);
    block.append ("<a x=\"", 6);
    block.setSize (100 * 1024 * 1024 + 6, false);
    std::fill (static_cast<char*> (block.getData()) + 6, static_cast<char*> (block.getData()) + block.getSize(), 'x');
    block.append ("\"/>", 3);
    return block;
}
} // namespace

std::vector<Case> makeCases (const juce::MemoryBlock& good)
{
    constexpr int deep = 100000;
    const auto end = trimmed (good);
    const auto root = "<" + rootNameOf (good) + ">";

    juce::MemoryBlock noise (4096);
    juce::Random (20221214).fillBitsRandomly (noise.getData(), noise.getSize());

    return {
        // A scan that ends a tag at its first ">" takes each of these for an
        // empty element, or skips the real tags after it as comment or CDATA.
        { "<a x=\"/>\"> 100 000 times", textOf (root + juce::String::repeatedString ("<a x=\"/>\">", deep)) },
        { "a comment opened inside an attribute", textOf (root + "<a x=\"><!--\">" + juce::String::repeatedString ("<a>", deep)) },
        { "a CDATA section opened inside an attribute", textOf (root + "<a x=\"><![CDATA[\">" + juce::String::repeatedString ("<a>", deep)) },
        { "100 000 levels, well-formed", textOf (root + juce::String::repeatedString ("<a>", deep) + juce::String::repeatedString ("</a>", deep)
                                                 + root.replace ("<", "</")) },
        { "a processing instruction between text in the root", textOf (root + "x<?p?>y" + root.replace ("<", "</")) },
        { "cut inside the last closing tag", first (end, end.getSize() - 2) },
        { "cut at 10 %", first (good, good.getSize() / 10) },
        { "cut at 90 %", first (good, good.getSize() * 9 / 10) },
        { "trailing garbage", concat ({ good, textOf ("garbage") }) },
        { "a second root element", concat ({ good, textOf ("<a/>") }) },
        { "the file twice", concat ({ good, good }) },
        { "100 MB", hundredMegabytes() },
        { "an external entity", textOf ("<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n<a x=\"&e;\">&e;</a>") },
        { "entities that multiply", textOf ("<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><a x=\"&d;\"/>") },
        { "a document type alone", concat ({ textOf ("<!DOCTYPE a>"), good }) },
        { "an undeclared entity", textOf ("<a x=\"&undeclared;\"/>") },
        { "bytes that are not UTF-8", withByteInTheMiddle (good, (char) 0xff) },
        { "a NUL byte", withByteInTheMiddle (good, 0) },
        { "UTF-16 without a byte order mark", asUtf16 (good) },
        { "empty", {} },
        { "only white space", textOf ("  \r\n") },
        { "random bytes", noise },
    };
}
} // namespace DamagedXmlCorpus
