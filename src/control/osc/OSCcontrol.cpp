#include "control/osc/OSCcontrol.h"

#include "control/KsController.h"

namespace
{
    const juce::Identifier addressKey ("OSCAddressPatern");
    constexpr const char* storedFallback = "/error";
}

OSCcontrol::OSCcontrol (KsController& owner)
    : KsControl (&owner)
{
    getTransform().setEchoFeedback (true);
    assign (defaultAddress, defaultAddress);
}

juce::String OSCcontrol::cleanAddressText (const juce::String& text)
{
    auto cleaned = text.isEmpty() ? juce::String (defaultAddress) : text;

    while (cleaned.endsWithChar ('/'))
        cleaned = cleaned.dropLastCharacters (1);

    cleaned = cleaned.removeCharacters ("*?{}[]");

    if (! cleaned.startsWithChar ('/'))
        cleaned = "/" + cleaned;

    return cleaned;
}

void OSCcontrol::setAddress (const juce::String& text)
{
    assign (cleanAddressText (text), defaultAddress);
}

void OSCcontrol::assign (const juce::String& text, const char* fallback)
{
    // JUCE throws for text that is no OSC address pattern; a bad entry falls
    // back rather than escaping into the editor or the project load.
    try
    {
        setAddressText (text);
    }
    catch (const juce::OSCFormatError&)
    {
        setAddressText (fallback);
    }
}

void OSCcontrol::setAddressText (const juce::String& text)
{
    juce::OSCAddressPattern pattern (text);

    // JUCE trims a lone "/" to nothing, which no message can be sent to.
    if (pattern.toString().isEmpty())
        throw juce::OSCFormatError ("empty OSC address");

    // A pattern's characters are not all allowed in a plain address (","
    // is one): without wildcards the text must be a valid address as well.
    // A stored wildcard pattern is kept, but matches nothing.
    std::optional<juce::OSCAddress> plain;

    if (! pattern.containsWildcards())
        plain.emplace (pattern.toString());

    address = pattern;
    plainAddress = plain;
}

bool OSCcontrol::matches (const juce::OSCAddressPattern& incoming) const
{
    return plainAddress.has_value() && incoming.matches (*plainAddress);
}

void OSCcontrol::learnAddress (const juce::OSCAddressPattern& incoming, bool rename)
{
    if (! incoming.containsWildcards())
    {
        assign (incoming.toString(), defaultAddress);

        if (isLearning())
            toggleLearnMode();

        if (rename)
        {
            const auto last = getAddress().fromLastOccurrenceOf ("/", false, false);

            if (last.isNotEmpty())
                setName (last);
        }
    }

    sendChangeMessage();
}

void OSCcontrol::sendValue (const float& value)
{
    KsControl::sendValue (value);

    if (auto* owner = getController())
        owner->sendFeedback (this, value);
}

void OSCcontrol::saveState (juce::ValueTree tree)
{
    KsControl::saveState (tree);
    tree.setProperty (addressKey, getAddress(), nullptr);
}

void OSCcontrol::loadState (const juce::ValueTree& tree)
{
    KsControl::loadState (tree);
    assign (tree.getProperty (addressKey, storedFallback).toString(), storedFallback);
}

float OSCcontrol::rawValueOf (const juce::OSCMessage& message)
{
    if (message.size() != 1)
        return 0.0f;

    const auto& argument = message[0];

    if (argument.isFloat32())
        return argument.getFloat32();

    if (argument.isInt32())
        return 1.0f;

    if (argument.isString())
        return (float) argument.getString().trimStart().getLargeIntValue();

    return 0.0f;
}
