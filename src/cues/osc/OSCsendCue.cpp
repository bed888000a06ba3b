/*
 * Holds one OSC message and the uid of its destination, and hands both to the project's shared
 * sender when the cue starts. The message can be typed as a line of text or loaded from the
 * project tree, and both ways go through `setAddress`, which replaces the message with an empty
 * one before the arguments are appended. Only integers, floats and strings are written to text or
 * to the tree.
 */
#include "cues/osc/OSCsendCue.h"
#include "cues/CueTrigger.h"
#include "cues/lists/CueListManager.h"
#include "cues/osc/OSCCueSender.h"
#include "storage/ObjectIds.h"
#include "project/DataModule.h"

OSCsendCue::OSCsendCue()
    : CueAction (typeIdValue)
{
}

OSCsendCue::~OSCsendCue() = default;

void OSCsendCue::updateDefaultName()
{
    setDefaultName ("OSC: " + getCommandText());
}

// Success discards all arguments, so callers add theirs afterwards. The new message is built
// before it is assigned, so an address that OSC refuses throws first and leaves the old message
// whole.
bool OSCsendCue::setAddress (const juce::String& address)
{
    const auto cleaned = CueOscTrigger::cleanAddressText (address);

    try
    {
        message = juce::OSCMessage (juce::OSCAddressPattern (cleaned));
    }
    catch (const juce::OSCFormatError&)
    {
        return false;
    }

    setDefaultName ("OSC: " + cleaned);
    sendChangeMessage();
    return true;
}

namespace
{
juce::OSCArgument parseToken (const juce::String& token)
{
    // Digits alone give an integer and a decimal point gives a float: "12" becomes 12 and "0.75"
    // becomes 0.75. A number in quotes fails this test because of the quotes and stays a string.
    if (token.containsOnly (",.0123456789"))
    {
        if (token.containsAnyOf (",."))
            return juce::OSCArgument ((float) token.upToFirstOccurrenceOf (",", false, false).getDoubleValue());

        return juce::OSCArgument ((juce::int32) token.getIntValue());
    }

    return juce::OSCArgument (token.trimCharactersAtEnd ("\"'").trimCharactersAtStart ("\"'"));
}
} // namespace

void OSCsendCue::setCommandText (const juce::String& text)
{
    if (text.isEmpty())
        return;

    juce::StringArray tokens;
    // Quoted parts stay together: /cue/1 5 "go now" splits into three tokens, the last still with
    // its quotes, which `parseToken` strips.
    tokens.addTokens (text, " ", "\"'");

    if (tokens.isEmpty() || ! setAddress (tokens[0]))
        return;

    for (int i = 1; i < tokens.size(); ++i)
        message.addArgument (parseToken (tokens[i]));
}

juce::String OSCsendCue::getCommandText() const
{
    auto text = message.getAddressPattern().toString();

    for (const auto& argument : message)
    {
        // Floats are shown with two decimals, so 0.756 reads as 0.76 while the message keeps its
        // full value.
        if (argument.isInt32())
            text << " " << juce::String (argument.getInt32());
        else if (argument.isFloat32())
            text << " " << juce::String (argument.getFloat32(), 2);
        else if (argument.isString())
        {
            const auto value = argument.getString();
            // Quotes keep a string with a space in one token, and keep a string such as "1.5" from
            // being read as a float, when the text is parsed again.
            text << " " << (value.containsAnyOf (" .,") ? value.quoted() : value);
        }
    }

    return text;
}

void OSCsendCue::beginAction (DataModule* dataModule)
{
    if (dataModule == nullptr)
        return;

    if (auto* manager = dataModule->getCueListManager())
        manager->getOSCCueSender().sendToDestination (message, destinationUid);
}

Cue* OSCsendCue::clone() const { return cloneAs<OSCsendCue>(); }

void OSCsendCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    tree.setProperty ("address", message.getAddressPattern().toString(), nullptr);
    tree.setProperty ("destination", objectIds::toStored (destinationUid), nullptr);

    juce::ValueTree parameters ("parameters");

    // The type is stored beside each value so that loading restores the same kind of argument: a
    // float 2 does not come back as an integer.
    for (const auto& argument : message)
    {
        juce::ValueTree child ("oscargument");

        if (argument.isFloat32())
            child.setProperty ("type", "float", nullptr).setProperty ("value", (double) argument.getFloat32(), nullptr);
        else if (argument.isInt32())
            child.setProperty ("type", "int", nullptr).setProperty ("value", argument.getInt32(), nullptr);
        else if (argument.isString())
            child.setProperty ("type", "string", nullptr).setProperty ("value", argument.getString(), nullptr);
        else
            continue;

        parameters.appendChild (child, nullptr);
    }

    tree.appendChild (parameters, nullptr);
}

void OSCsendCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);

    // Read before the address is checked, so the stored destination is taken over even when the
    // address is refused.
    destinationUid = objectIds::fromStored (tree.getProperty ("destination", 0), 0);

    // An address OSC refuses keeps the message as it was, arguments included,
    // rather than piling the stored arguments onto it.
    if (! setAddress (tree.getProperty ("address", "/").toString()))
        return;

    // Order matters, as the receiver sees the arguments in the order of these children. A child
    // without a type counts as a string, one of an unknown type is skipped, and a tree without
    // parameters leaves the message with its address alone.
    for (const auto& child : tree.getChildWithName ("parameters"))
    {
        const auto type = child.getProperty ("type", "string").toString();

        if (type == "float")
            message.addArgument (juce::OSCArgument ((float) (double) child.getProperty ("value", 0.0)));
        else if (type == "int")
            message.addArgument (juce::OSCArgument ((juce::int32) (int) child.getProperty ("value", 0)));
        else if (type == "string")
            message.addArgument (juce::OSCArgument (child.getProperty ("value", "").toString()));
    }
}
