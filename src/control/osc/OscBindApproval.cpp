#include "control/osc/OscBindApproval.h"
#include "control/osc/OscInputSocket.h"

#include "storage/AppSettings.h"
#include "project/ProjectDialogs.h"

namespace oscInput
{
namespace
{
    // Without a settings store (the model run alone) approvals last while
    // the program runs.
    juce::StringArray& approvedThisRun()
    {
        static juce::StringArray approved;
        return approved;
    }

    juce::StringArray approvedAddresses()
    {
        if (appSettings == nullptr)
            return approvedThisRun();

        return juce::StringArray::fromTokens (settings::getString (approvedBindAddressesKey, {}), " ", {});
    }
}

bool isApprovedBindAddress (const juce::String& address)
{
    return address == loopbackAddress || approvedAddresses().contains (address);
}

void approveBindAddress (const juce::String& address)
{
    if (address.isEmpty() || isApprovedBindAddress (address))
        return;

    if (appSettings == nullptr)
    {
        approvedThisRun().add (address);
        return;
    }

    auto approved = approvedAddresses();
    approved.add (address);
    settings::setValue (approvedBindAddressesKey, approved.joinIntoString (" "));
}

juce::String bindAddressFromFile (const juce::String& stored, const juce::String& owner)
{
    const auto parsed = parseBindAddress (stored);

    if (! parsed)
    {
        juce::Logger::writeToLog (owner + ": the stored OSC address \"" + stored
                                  + "\" is no local IPv4 address; the input stays on this machine");
        return loopbackAddress;
    }

    if (isApprovedBindAddress (*parsed))
        return *parsed;

    static juce::StringArray told; // so that a project of many inputs asks once

    const auto message = owner + " asked to receive OSC from the network on " + *parsed
                         + ", which has not been allowed on this computer. It receives OSC from this computer only; "
                           "choose the address in its settings to allow it.";

    if (told.contains (*parsed))
        juce::Logger::writeToLog (message);
    else
    {
        told.add (*parsed);
        // Told without a box: it comes while a project loads, maybe at the
        // start of a show, where a box would hold the keys until answered.
        ProjectDialogs::tell ("OSC input kept on this computer", message);
    }

    return loopbackAddress;
}
}
