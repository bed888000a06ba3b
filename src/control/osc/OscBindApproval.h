#pragma once

#include <juce_core/juce_core.h>

// Which network addresses OSC inputs read from files may listen on. A
// controller file or a project from elsewhere must not open this machine to
// the network on its own: an address other than loopback stored in a file is
// used only when the user has approved it here, by choosing it for an input
// on this machine. The approvals live in the program's settings, never in a
// file (without a settings store, only while the program runs). Otherwise the input listens on loopback, the user is told (once per
// address while the program runs) which address the file asked for, and the
// file's wish is kept so that saving does not lose it.
//
// Message thread only.
namespace oscInput
{
    // Settings key: the approved addresses, separated by spaces.
    constexpr const char* approvedBindAddressesKey = "OscApprovedBindAddresses";

    bool isApprovedBindAddress (const juce::String& address);

    // The user chose the address for an input on this machine.
    void approveBindAddress (const juce::String& address);

    // The address an input read from a file listens on: loopback for empty,
    // unreadable or unapproved text (the last two logged, an unapproved one
    // also shown to the user), else the stored address. `owner` names the
    // input in the message.
    juce::String bindAddressFromFile (const juce::String& stored, const juce::String& owner);
}
