#pragma once

#include "control/KsController.h"
#include "control/osc/OSCcontrol.h"
#include "control/osc/OscInputSocket.h"

#include "processors/snapshots/GlobalSnapshotListener.h"

#include <juce_osc/juce_osc.h>

#include <memory>
#include <optional>
#include <vector>

// A controller that speaks Open Sound Control over UDP: it listens on a port
// of a local address and sends feedback and pings to a host and port. Every
// received message is offered to its OSC controls in order, for learning and
// for values.
//
// The input binds to loopback unless the user opens it to the network and
// refuses a port held elsewhere (see OscInputSocket.h).
//
// Message thread only; the receiver reads its socket on its own thread and
// delivers on the message thread.
class OSCcontroller : public KsController,
                      public juce::OSCReceiver,
                      public juce::OSCSender,
                      public juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>,
                      public GlobalSnapshotListener,
                      public juce::ActionListener
{
public:
    static constexpr const char* loopbackAddress = oscInput::loopbackAddress;
    static constexpr const char* typeName = "OSC Controller";
    static constexpr const char* receiverNoticeTitle = "OSC controller not listening";

    explicit OSCcontroller (DataModule* data);
    ~OSCcontroller() override;

    juce::String getControllerType() override { return typeName; }
    juce::String getProtocolName() override { return "OSC"; }

    // An OSC control at "/Kestrum", named after its style.
    KsControl* createControl (int style) override;
    // The editors the program installed for the protocol (ControllerEditorHooks.h).
    juce::Component* createInputEditor() override;
    juce::Component* createSettingsEditor() override;

    // One float to the control's address; a send without a peer fails quietly.
    void sendFeedback (KsControl* control, float value) override;
    void sendPing() override;

    // The base keys, then "OSCInPort", "OSCOutPort", "OSChostIp",
    // "PingAddress", and "OSCBindIp" when the input is open to the network.
    void saveState (juce::ValueTree tree) override;
    // Ports outside 1-65535, and a bind address that is not IPv4, are refused
    // with a log line: the input stays closed or on loopback. A stored address
    // beyond loopback is taken only when approved on this machine
    // (OscBindApproval.h).
    void loadState (const juce::ValueTree& tree, bool newIds) override;

    // Opens the input on the receive port of the bind address; whether it
    // listens is returned, and why not is kept in getReceiverStatus. A port
    // that cannot be opened is told to the user (ProjectDialogs::tell), once
    // until the input listens again; the controller tries it again every
    // `receiverRetryMs` and takes it as soon as it is free, and then takes
    // the notice back and sends its change message.
    bool connectReceiver();
    static constexpr int receiverRetryMs = oscInput::Retry::retryMs;
    bool isWaitingForPort() const noexcept { return receiverRetry.isWaiting(); }
    // The input, then the output; returns whether the output is connected.
    bool reconnect();

    void setReceivePort (int port);
    void setSendPort (int port);
    void setHostAddress (const juce::String& host);
    // The user's choice: an IPv4 address ("0.0.0.0" for all interfaces);
    // empty means loopback. Anything else is refused (false). The address is
    // approved for files on this machine. Takes effect at the next connect.
    bool setBindAddress (const juce::String& address);

    // Cleaned as a control's address; text the parser refuses gives "/".
    // The ping's argument follows the ping sender's type and value as they
    // are now.
    void setPingAddress (const juce::String& text);

    // Learning renames a control after the last segment of its new address,
    // while the program-wide "renameOSCLearn" (read at each learn) allows it.
    void setRenameOnLearn (bool shouldRename) noexcept { renameOnLearn = shouldRename; }

    int getReceivePort() const noexcept { return receivePort; }
    int getSendPort() const noexcept { return sendPort; }
    const juce::String& getHostAddress() const noexcept { return hostAddress; }
    const juce::String& getBindAddress() const noexcept { return bindAddress; }
    juce::String getPingAddress() const;
    const juce::OSCMessage& getPingMessage() const noexcept { return pingMessage; }
    bool isReceiverConnected() const noexcept { return receiverConnected; }
    bool isSenderConnected() const noexcept { return senderConnected; }
    const juce::String& getReceiverStatus() const noexcept { return receiverStatus; }
    // What the input has kept out since it last opened; nothing while closed.
    oscInput::Counts getInputCounts() const noexcept;

    void oscMessageReceived (const juce::OSCMessage& message) override;
    void oscBundleReceived (const juce::OSCBundle& bundle) override;

    // The remote-control interface for one message, after the controls.
    void handleApiMessage (const juce::OSCMessage& message);

    // While the output is connected: every view set, then every global
    // snapshot's name, so that a freshly started client knows both.
    virtual void sendFullState();

    // One per command the application had when this controller was made,
    // "/Command/<category>/<short name>" without spaces; a command whose
    // names make no OSC address has none.
    int getNumCommandAddresses() const noexcept { return (int) commandAddresses.size(); }
    juce::String getCommandAddress (int index) const;

    void globalSnapshotAdded (GlobalSnapshot* snapshot) override;
    void globalSnapshotRemoved (GlobalSnapshot* snapshot) override;
    void globalSnapshotChanged() override;
    void globalSnapshotsCleared() override;
    void globalSnapshotRecalled (GlobalSnapshot* snapshot, int index) override;
    void globalSnapshotMoved() override;
    void globalSnapshotRenamed (int index, juce::String name) override;

    void actionListenerCallback (const juce::String& message) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    struct CommandAddress
    {
        juce::OSCAddress address;
        juce::CommandID command;
    };

    void buildCommandAddresses();
    void recallSnapshotFrom (const juce::OSCMessage& message);
    bool recallCueFrom (const juce::OSCMessage& message);
    void recallViewSetFrom (const juce::String& address, const juce::OSCMessage& message);
    void recallViewSet (juce::int64 index);
    void invokeCommandFor (const juce::OSCAddressPattern& pattern);
    void replyLoad();
    void sendSnapshotNames();
    void sendViewSets();
    void sendCueListState();
    // Feedback to the host, skipped while the output is not connected.
    void sendFeedbackMessage (const juce::OSCMessage& message);

    bool connectSender();
    bool retryReceiver();
    void withdrawReceiverNotice();

    int receivePort = 0;
    int sendPort = 0;
    juce::String hostAddress;
    juce::String bindAddress { loopbackAddress };
    juce::String bindAddressAskedFor; // a file's address not approved here; saved back as it came
    juce::OSCAddressPattern pingAddress { "/" };
    juce::OSCMessage pingMessage { juce::OSCAddressPattern ("/") };
    bool receiverConnected = false;
    bool senderConnected = false;
    bool listening = false;
    bool renameOnLearn = true;
    juce::String receiverStatus;
    juce::String toldReceiverStatus; // the failure last told to the user, so that it is told once
    juce::String toldReceiverNotice; // its words, taken back once the input listens
    std::unique_ptr<oscInput::Input> receiverSocket;
    oscInput::Retry receiverRetry { [this] { return retryReceiver(); } };
    std::vector<CommandAddress> commandAddresses;
    juce::ActionBroadcaster* viewSetEvents = nullptr; // the one listened to since construction

    JUCE_DECLARE_NON_COPYABLE (OSCcontroller)
};
