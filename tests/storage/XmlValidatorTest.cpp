#include "storage/SafeXmlFile.h"
#include "storage/XmlValidator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
juce::String checkText (const juce::String& text)
{
    return XmlValidator::check (text.toRawUTF8(), text.getNumBytesAsUTF8(), SafeXmlFile::maxDepth);
}
} // namespace

// The framework writes control characters as references that XML itself does
// not allow ("&#1;"); a name or label holding one must still read back.
TEST (XmlValidator, EverythingTheFrameworkWritesReadsBack)
{
    const juce::String awkward = juce::String ("tab\tvt\x0b") + juce::String::charToString (1) + juce::String::charToString (31)
                                 + " <&\"'> " + juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9");

    juce::XmlElement root ("KestrumChain");
    root.setAttribute ("name", awkward);
    root.createNewChildElement ("Label")->addTextElement (awkward);

    for (const auto& text : { root.toString(), root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) })
    {
        EXPECT_EQ (checkText (text), juce::String()) << text;

        juce::String error;
        const auto read = SafeXmlFile::parse (text, error);
        ASSERT_NE (read, nullptr) << error;
        EXPECT_EQ (read->getStringAttribute ("name"), awkward);
        EXPECT_EQ (read->getChildByName ("Label")->getAllSubText(), awkward);
    }
}

// Value trees that name properties by number (a snapshot filter keys its
// processors by id) come out as attributes named 1234, which the framework
// reads back; only those names are forgiven, not such text elsewhere.
TEST (XmlValidator, PropertiesNamedByNumberReadBack)
{
    juce::ValueTree filter ("PluginFilter");
    filter.setProperty ("1234", true, nullptr);
    filter.setProperty ("7", false, nullptr);
    juce::ValueTree root ("SnapshotFilter");
    root.appendChild (filter, nullptr);
    const auto text = root.toXmlString();

    EXPECT_EQ (checkText (text), juce::String()) << text;
    juce::String error;
    const auto read = SafeXmlFile::parse (text, error);
    ASSERT_NE (read, nullptr) << error;
    EXPECT_TRUE (juce::ValueTree::fromXml (*read).getChild (0).getProperty ("1234"));

    for (auto* refused : { "<1a/>", "<a>&#1x;</a>", "<a x=\"1\" 2/>", "<a x='1'\n 2=3/>" })
        EXPECT_TRUE (checkText (refused).contains ("not well-formed")) << refused;
}

TEST (XmlValidator, AcceptsWhatXmlAllowsAroundTheRoot)
{
    const char* accepted[] = {
        "\xef\xbb\xbf<a/>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
        "<!-- before --><a><![CDATA[<b>]]><!-- <c> --></a>\r\n<!-- after --><?pi after?>\n",
    };

    for (auto* text : accepted)
        EXPECT_EQ (XmlValidator::check (text, std::strlen (text), SafeXmlFile::maxDepth), juce::String()) << text;

    // UTF-16 with its byte order mark is decoded as such by the framework too.
    const char utf16[] = { '\xff', '\xfe', '<', 0, 'a', 0, '/', 0, '>', 0 };
    EXPECT_EQ (XmlValidator::check (utf16, sizeof (utf16), 4), juce::String());
}

TEST (XmlValidator, RefusalsSayWhy)
{
    const struct
    {
        juce::String text;
        const char* reason;
    } refused[] = {
        { juce::String::repeatedString ("<a>", 65), "nested more than 64 levels" },
        { "<a x=\"/>\">" + juce::String::repeatedString ("<a x=\"/>\">", 64), "nested more than 64 levels" },
        { "<!DOCTYPE a><a/>", "document type" },
        { "<a>x<?p?>y</a>", "processing instruction" },
        { "<a>&#x1;</a>", "not well-formed" },
        { "<a/><b/>", "not well-formed" },
        { "<a></a", "not well-formed" },
        { "<a x=\"<!--\"/>", "not well-formed" },
        { "", "not well-formed" },
    };

    for (const auto& r : refused)
        EXPECT_TRUE (checkText (r.text).contains (r.reason)) << r.text.substring (0, 40) << ": " << checkText (r.text);
}
