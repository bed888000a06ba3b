#pragma once

#include <juce_osc/juce_osc.h>

#include <map>

// A named target of OSC send cues. Cues store the uid, so renaming a
// destination or moving it to another address moves every cue that uses it.
struct OSCDestination
{
    juce::String ip;
    int port = 0;
    juce::int32 uid = 0;
    juce::String name;
};

// The project-wide OSC output of the cues: the destinations the user entered
// and one UDP socket that every OSC send cue sends through. The socket is
// opened once, towards 127.0.0.1:8001; no cue message is ever sent there, each
// message goes to its destination's own address.
//
// Threads: message thread (the cues send from their action, which runs
// there), except the host name lookups, which run on a thread of their own
// and hand their answer back to the message thread.
class OSCCueSender : public juce::OSCSender,
                     public juce::ChangeBroadcaster
{
public:
    OSCCueSender();
    ~OSCCueSender() override;

    // Appends a destination with a fresh uid that is neither 0 (which means
    // "none" to a cue) nor taken by another destination. An empty address or
    // a port outside 1 to 65535 adds nothing and gives null.
    OSCDestination* addDestination (const juce::String& name, const juce::String& ip, int port);

    // Why an address and a port make no destination, for the user to read;
    // empty when they do.
    static juce::String getFieldProblem (const juce::String& ip, int port);

    // Gives the destination at index new fields, keeping its uid so the cues
    // that use it follow. Fields that make no destination change nothing and
    // give the reason; otherwise the result is empty, a changed address is
    // looked up again and the change is broadcast, so every list of the
    // destinations shows it at once.
    juce::String setDestination (int index, const juce::String& name, const juce::String& ip, int port);
    void removeDestination (int index);

    // Forgets every destination without a change message (a project closes).
    void clearDestinations();

    int getNumDestinations() const noexcept { return destinations.size(); }
    OSCDestination* getDestination (int index) const noexcept;
    juce::String getDestinationName (int index) const;

    // "name - ip:port", or "error" for an index outside the destinations.
    juce::String getDestinationText (int index) const;

    // Sends to the last destination of that uid; nothing when none has it.
    // A failed send is not reported: a show goes on without the receiver.
    // The message goes to the address the destination's host name resolved
    // to when it was set: a send never looks a name up, so a slow or absent
    // name server never holds the message thread in the middle of a show.
    void sendToDestination (const juce::OSCMessage& message, juce::int32 uid);

    // Looks the destination's host up again, off the message thread (after
    // the user changed its address). Adding and loading destinations do it.
    void resolveDestination (const OSCDestination&);

    // Why the destination at index sends nothing, for the destination list to
    // show: its host name is still being looked up or cannot be found. Empty
    // when it can be sent to.
    juce::String getDestinationProblem (int index) const;
    bool isResolved (const OSCDestination&) const;

    // One "destination" child per record, appended to tree.
    void saveDestinations (juce::ValueTree tree) const;

    // Appends the destinations stored in tree to those held, as they were
    // stored (a damaged uid or port is kept: the cues refer to it), without a
    // change message.
    void loadDestinations (const juce::ValueTree& tree);

private:
    juce::int32 makeUniqueUid() const;
    void lookUp (const juce::String& host);
    void lookedUp (const juce::String& host, const juce::String& address);
    void forgetUnusedHosts();

    juce::OwnedArray<OSCDestination> destinations;

    // What each host text of the destinations resolved to; a host that is
    // not found stays so until a destination with it is set again, rather
    // than being asked again at every send. Message thread.
    struct Resolution
    {
        bool pending = true;
        juce::String address; // numeric IPv4; empty when not found
    };
    std::map<juce::String, Resolution> resolutions;
    juce::ThreadPool resolver { 1 }; // looks names up off the message thread

    JUCE_DECLARE_WEAK_REFERENCEABLE (OSCCueSender)
    JUCE_DECLARE_NON_COPYABLE (OSCCueSender)
};
