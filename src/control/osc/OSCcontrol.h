#pragma once

#include "control/KsControl.h"

#include <juce_osc/juce_osc.h>

#include <optional>

// A control of an OSC controller: it reacts to one OSC address and sends its
// feedback to that same address. Its own changes are echoed back to it, so a
// touch screen that moved a fader sees where the transformation put it.
//
// Message thread only.
class OSCcontrol : public KsControl
{
public:
    static constexpr const char* defaultAddress = "/Kestrum";

    explicit OSCcontrol (KsController& owner);

    // The address as typed by the user, made into a plain address: trailing
    // "/" and the wildcard characters "*?{}[]" go, a "/" is put in front when
    // missing, and text the OSC parser still refuses becomes "/Kestrum".
    // Sends no change message.
    void setAddress (const juce::String& text);
    juce::String getAddress() const { return address.toString(); }

    // Whether an incoming pattern is meant for this control. A control whose
    // stored address holds wildcards is a pattern itself and matches nothing.
    bool matches (const juce::OSCAddressPattern& incoming) const;

    // Learns an incoming address unless it holds wildcards, in which case the
    // control stays in learn mode for the next message. With rename on the
    // control takes the address's last segment as its name.
    void learnAddress (const juce::OSCAddressPattern& incoming, bool rename);

    // The followers first, then the controller sends the feedback message.
    void sendValue (const float& value) override;

    // The base keys, then "OSCAddressPatern". A stored address is taken as it
    // is; a missing or unreadable one gives "/error".
    void saveState (juce::ValueTree tree) override;
    void loadState (const juce::ValueTree& tree) override;

    // The value a message carries: a float as it is, any int as 1 (a button
    // press), a string read as a decimal integer, anything else 0.
    static float rawValueOf (const juce::OSCMessage& message);

    // Cleans typed text into address text (the same rule for ping addresses).
    static juce::String cleanAddressText (const juce::String& text);

private:
    void assign (const juce::String& text, const char* fallback);
    void setAddressText (const juce::String& text); // throws juce::OSCFormatError

    juce::OSCAddressPattern address { defaultAddress };
    std::optional<juce::OSCAddress> plainAddress; // empty while address holds wildcards

    JUCE_DECLARE_NON_COPYABLE (OSCcontrol)
};
