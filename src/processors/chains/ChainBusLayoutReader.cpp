#include "processors/chains/ChainBusLayoutReader.h"

#include <cstring>

namespace ChainBusLayoutReader
{
namespace
{
// Looked at byte by byte: a stored text need not be valid UTF-8, and the
// framework's string functions read past the end of one that is cut inside
// a character.
bool hasOnlyBytes (const juce::String& text, const char* allowed)
{
    for (auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
        if (std::strchr (allowed, *byte) == nullptr)
            return false;

    return true;
}

constexpr const char* digits = "0123456789";
constexpr const char* channelNameBytes = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";

juce::String rangeText (int lowest) { return " is not a channel count from " + juce::String (lowest) + " to " + juce::String (maxChannelsPerBus); }

// A count as the chain's writer stores it: a plain decimal number. Anything
// else ("abc", "-5", "1e308") is refused rather than read as some number.
juce::String readCount (const juce::ValueTree& tree, const juce::Identifier& key, int whenMissing, int lowest, int& count)
{
    if (! tree.hasProperty (key))
    {
        count = whenMissing;
        return {};
    }

    const auto stored = tree[key].toString();

    if (! hasOnlyBytes (stored, " 0123456789"))
        return key.toString() + rangeText (lowest);

    const auto text = stored.trim();

    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly (digits))
        return key.toString() + " \"" + text.substring (0, 20) + "\"" + rangeText (lowest);

    count = text.getIntValue();

    if (count < lowest || count > maxChannelsPerBus)
        return key.toString() + " " + text + rangeText (lowest);

    return {};
}

// A main bus configuration as `getSpeakerArrangementAsString` writes it:
// channel abbreviations ("L R C") or discrete channel numbers ("1 2 3"),
// separated by blanks, each channel once.
juce::String readConfiguration (const juce::String& key, const juce::String& text, juce::AudioChannelSet& set)
{
    // Channel names are letters and digits, separated by blanks; nothing
    // else goes to the framework's tokenizer, which treats quotes specially.
    if (! hasOnlyBytes (text, channelNameBytes))
        return key + " holds characters that are no channel names";

    const auto tokens = juce::StringArray::fromTokens (text, " ", "");
    const auto refused = key + " \"" + text.substring (0, 40) + (text.length() > 40 ? "..." : "") + "\"";

    if (tokens.isEmpty())
        return refused + " names no channels";

    if (tokens.size() > maxChannelsPerBus)
        return refused + " has more than " + juce::String (maxChannelsPerBus) + " channels";

    juce::AudioChannelSet built;

    for (const auto& token : tokens)
    {
        if (token.containsOnly (digits))
        {
            if (token.length() > 2 || token.getIntValue() < 1 || token.getIntValue() > maxChannelsPerBus)
                return refused + " names the discrete channel " + token.substring (0, 20) + ", beyond " + juce::String (maxChannelsPerBus);
        }
        else if (juce::AudioChannelSet::getChannelTypeFromAbbreviation (token) == juce::AudioChannelSet::unknown
                 || ! juce::CharacterFunctions::isLetter (token[0]))
        {
            return refused + " names an unknown channel \"" + token.substring (0, 20) + "\"";
        }

        const auto size = built.size();
        built.addChannel (juce::AudioChannelSet::getChannelTypeFromAbbreviation (token));

        if (built.size() == size)
            return refused + " names the channel " + token + " twice";
    }

    // Discrete sets below nine channels are never written: the chain's
    // counts give named layouts there, and hosted plug-ins are not asked
    // about a one-channel discrete bus, for instance, before they get it.
    if (built.isDiscreteLayout() && built != juce::AudioChannelSet::canonicalChannelSet (built.size()))
        return refused + " is a discrete layout of " + juce::String (built.size()) + " channels, which chains do not use";

    set = built;
    return {};
}
} // namespace

juce::String read (const juce::ValueTree& tree, juce::AudioProcessor::BusesLayout& result)
{
    juce::AudioProcessor::BusesLayout layout;

    if (tree["ChainIOcount"].toString().getIntValue() >= 1)
    {
        // Files of older versions knew only one count for both sides.
        int count = 0;

        if (auto problem = readCount (tree, "ChainIOcount", -1, 1, count); problem.isNotEmpty())
            return problem;

        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (count));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (count));
        result = layout;
        return {};
    }

    const auto inputConfig = tree.getProperty ("ChainMainInputBusConfig", {}).toString();
    const auto outputConfig = tree.getProperty ("ChainMainOutputBusConfig", {}).toString();

    if (inputConfig.isNotEmpty())
    {
        juce::AudioChannelSet input, output;

        for (auto problem : { readConfiguration ("ChainMainInputBusConfig", inputConfig, input),
                              readConfiguration ("ChainMainOutputBusConfig", outputConfig, output) })
            if (problem.isNotEmpty())
                return problem;

        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
    }
    else
    {
        int inputCount = 0, outputCount = 0;

        for (auto problem : { readCount (tree, "ChainInputCount", 1, 0, inputCount),
                              readCount (tree, "ChainOutputCount", 1, 0, outputCount) })
            if (problem.isNotEmpty())
                return problem;

        // A chain that was never given buses is stored with no channels on
        // either side, and comes back so; one side without channels would
        // make a chain that takes or gives nothing.
        if ((inputCount == 0) != (outputCount == 0))
            return "the chain's main buses have " + juce::String (inputCount) + " input and " + juce::String (outputCount)
                   + " output channels";

        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputCount));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputCount));
    }

    int sideChainCount = 0, auxCount = 0;

    for (auto problem : { readCount (tree, "SideChainCount", 1, 0, sideChainCount), readCount (tree, "AuxCount", 1, 0, auxCount) })
        if (problem.isNotEmpty())
            return problem;

    if (sideChainCount > 0)
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (sideChainCount));

    if (auxCount > 0)
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (auxCount));

    result = layout;
    return {};
}
} // namespace ChainBusLayoutReader
