#include "control/osc/OSCcontroller.h"
#include "control/osc/OscBindApproval.h"
#include "control/ControllerEditorHooks.h"
#include "storage/AppSettings.h"
#include "control/osc/OscInputSocket.h"
#include "control/osc/OscPatternBound.h"
#include "control/osc/OscRemoteHost.h"
#include "cues/lists/CueListManager.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"

#include <cmath>

namespace
{
    const juce::Identifier inPortKey ("OSCInPort");
    const juce::Identifier outPortKey ("OSCOutPort");
    const juce::Identifier hostKey ("OSChostIp");
    const juce::Identifier pingKey ("PingAddress");
    const juce::Identifier bindKey ("OSCBindIp");

    bool isUdpPort (int port) noexcept { return port > 0 && port <= 65535; }

    // A stored port outside the UDP range is kept out rather than passed on.
    int storedPort (const juce::ValueTree& tree, const juce::Identifier& key, const juce::String& owner)
    {
        const auto port = (int) tree.getProperty (key, 0);

        if (port == 0 || isUdpPort (port))
            return port;

        juce::Logger::writeToLog (owner + ": the stored " + key.toString() + " " + juce::String (port)
                                  + " is not a UDP port; it stays closed");
        return 0;
    }
}

OSCcontroller::OSCcontroller (DataModule* data)
    : KsController (data)
{
    buildCommandAddresses();

    if (data != nullptr)
    {
        if (auto* snapshots = data->getGlobalSnapshotList())
            snapshots->addListener (this);

        if (auto* cues = data->getCueListManager())
            cues->addNotifierListener (this);
    }

    viewSetEvents = OscRemoteHost::get().viewSetEvents;

    if (viewSetEvents != nullptr)
        viewSetEvents->addActionListener (this);
}

OSCcontroller::~OSCcontroller()
{
    // The receiver's thread reads its listener list without a lock: the list
    // changes only while that thread is stopped.
    receiverRetry.waitFor (false);
    oscInput::close (*this, receiverSocket);
    juce::OSCReceiver::removeListener (this);
    withdrawReceiverNotice(); // a controller that goes takes its fault along

    if (auto* data = getDataModule())
    {
        if (auto* snapshots = data->getGlobalSnapshotList())
            snapshots->removeListener (this);

        if (auto* cues = data->getCueListManager())
            cues->removeNotifierListener (this);
    }

    if (viewSetEvents != nullptr)
        viewSetEvents->removeActionListener (this);

    juce::OSCSender::disconnect();
}

KsControl* OSCcontroller::createControl (int style)
{
    auto* control = new OSCcontrol (*this);
    control->setControlStyle (style);
    control->setName (KsControl::nameForStyle (style));
    addControl (control);
    return control;
}

//==============================================================================
bool OSCcontroller::connectReceiver()
{
    oscInput::close (*this, receiverSocket);

    // Listening before the receiver's thread starts: that thread reads the
    // listener list without a lock.
    if (! listening)
    {
        juce::OSCReceiver::addListener (this);
        listening = true;
    }

    receiverStatus = oscInput::open (*this, receivePort, bindAddress, receiverSocket);
    receiverConnected = receiverStatus.isEmpty();
    receiverRetry.waitFor (! receiverConnected && isUdpPort (receivePort));

    if (receiverConnected)
        withdrawReceiverNotice();
    else if (! isUdpPort (receivePort) || receiverStatus == toldReceiverStatus)
        juce::Logger::writeToLog (getName() + ": " + receiverStatus);
    else
    {
        // A port held by another program (or by another controller) leaves
        // the controller deaf; whoever relies on it must know at once, and
        // without a box that would hold the keys in the middle of a show.
        // What was told of the port before is no longer so.
        withdrawReceiverNotice();
        toldReceiverStatus = receiverStatus;
        toldReceiverNotice = "\"" + getName() + "\" receives nothing: " + receiverStatus
                             + ". Choose another Input Port in its settings, or end what holds the port: the controller takes it as soon as it is free.";
        ProjectDialogs::tell (receiverNoticeTitle, toldReceiverNotice);
    }

    return receiverConnected;
}

// The input as connectReceiver left it, once more; the bind address and the
// listener stay as they were.
bool OSCcontroller::retryReceiver()
{
    if (receiverConnected || ! isUdpPort (receivePort))
        return true;

    receiverStatus = oscInput::open (*this, receivePort, bindAddress, receiverSocket);
    receiverConnected = receiverStatus.isEmpty();

    if (! receiverConnected)
        return false;

    juce::Logger::writeToLog (getName() + ": OSC port " + juce::String (receivePort) + " listens now");
    withdrawReceiverNotice();
    sendChangeMessage();
    return true;
}

void OSCcontroller::withdrawReceiverNotice()
{
    if (toldReceiverNotice.isNotEmpty())
        ProjectDialogs::untell (receiverNoticeTitle, toldReceiverNotice);

    toldReceiverStatus.clear();
    toldReceiverNotice.clear();
}

bool OSCcontroller::connectSender()
{
    senderConnected = isUdpPort (sendPort) && hostAddress.isNotEmpty()
                      && juce::OSCSender::connect (hostAddress, sendPort);
    return senderConnected;
}

oscInput::Counts OSCcontroller::getInputCounts() const noexcept
{
    return receiverSocket != nullptr ? receiverSocket->getCounts() : oscInput::Counts {};
}

bool OSCcontroller::reconnect()
{
    connectReceiver();
    return connectSender();
}

void OSCcontroller::setReceivePort (int port)
{
    if (port == receivePort)
        return;

    receivePort = port;
    connectReceiver();
}

void OSCcontroller::setSendPort (int port)
{
    if (port == sendPort)
        return;

    sendPort = port;
    connectSender();
}

void OSCcontroller::setHostAddress (const juce::String& host)
{
    if (host == hostAddress)
        return;

    hostAddress = host;
    connectSender();
}

bool OSCcontroller::setBindAddress (const juce::String& address)
{
    const auto parsed = oscInput::parseBindAddress (address);

    if (! parsed)
        return false;

    // The user's own choice for this machine: files may ask for it from now on.
    bindAddress = *parsed;
    bindAddressAskedFor.clear();
    oscInput::approveBindAddress (bindAddress);
    return true;
}

//==============================================================================
void OSCcontroller::setPingAddress (const juce::String& text)
{
    try
    {
        pingAddress = juce::OSCAddressPattern (OSCcontrol::cleanAddressText (text));
    }
    catch (const juce::OSCFormatError&)
    {
        pingAddress = juce::OSCAddressPattern ("/");
    }

    pingMessage = juce::OSCMessage (pingAddress);
    const auto& pinger = getPingSender();

    if (pinger.getMessageType() == 1)
        pingMessage.addFloat32 (pinger.getStartValue());
    else if (pinger.getMessageType() == 2)
        pingMessage.addInt32 ((juce::int32) std::lrint (pinger.getStartValue())); // ties to even
}

juce::String OSCcontroller::getPingAddress() const
{
    // JUCE keeps the root address "/" as empty text.
    const auto text = pingAddress.toString();
    return text.isEmpty() ? juce::String ("/") : text;
}

void OSCcontroller::sendPing()
{
    juce::OSCSender::send (pingMessage);
}

void OSCcontroller::sendFeedback (KsControl* control, float value)
{
    if (auto* oscControl = dynamic_cast<OSCcontrol*> (control))
    {
        try
        {
            juce::OSCSender::send (juce::OSCMessage (juce::OSCAddressPattern (oscControl->getAddress()), value));
        }
        catch (const juce::OSCFormatError&)
        {
            // a stored address that is no valid pattern has nowhere to send
        }
    }
}

//==============================================================================
void OSCcontroller::oscMessageReceived (const juce::OSCMessage& message)
{
    const auto& incoming = message.getAddressPattern();

    // The input refuses such patterns already; nothing else may hand one to
    // the matcher either.
    const auto text = incoming.toString().toStdString();

    if (! oscInput::isBoundedPattern (text.data(), text.size()))
        return;

    // By index: a control's followers may add or delete controls.
    for (int i = 0; i < getNumControls(); ++i)
    {
        if (auto* control = dynamic_cast<OSCcontrol*> (getControl (i)))
        {
            if (control->isLearning())
                control->learnAddress (incoming, renameOnLearn && settings::getBool ("renameOSCLearn", true));

            if (control->matches (incoming))
                control->handleInputValue (OSCcontrol::rawValueOf (message));
        }
    }

    handleApiMessage (message);
}

void OSCcontroller::oscBundleReceived (const juce::OSCBundle& bundle)
{
    for (const auto& element : bundle)
    {
        if (element.isMessage())
            oscMessageReceived (element.getMessage());
        else if (element.isBundle())
            oscBundleReceived (element.getBundle());
    }
}

//==============================================================================
void OSCcontroller::saveState (juce::ValueTree tree)
{
    KsController::saveState (tree);
    tree.setProperty (inPortKey, receivePort, nullptr);
    tree.setProperty (outPortKey, sendPort, nullptr);
    tree.setProperty (hostKey, hostAddress, nullptr);
    tree.setProperty (pingKey, getPingAddress(), nullptr);

    // Only a widened input is worth a key; a file's wish that was not
    // granted here is kept for the machine where it is.
    if (bindAddress != loopbackAddress)
        tree.setProperty (bindKey, bindAddress, nullptr);
    else if (bindAddressAskedFor.isNotEmpty())
        tree.setProperty (bindKey, bindAddressAskedFor, nullptr);
}

void OSCcontroller::loadState (const juce::ValueTree& tree, bool newIds)
{
    KsController::loadState (tree, newIds);
    setPingAddress (tree.getProperty (pingKey, "/").toString());
    receivePort = storedPort (tree, inPortKey, getName());
    sendPort = storedPort (tree, outPortKey, getName());
    hostAddress = tree.getProperty (hostKey, juce::String()).toString();

    const auto asked = tree.getProperty (bindKey, juce::String()).toString().trim();
    bindAddress = oscInput::bindAddressFromFile (asked, getName());
    bindAddressAskedFor = bindAddress != asked && oscInput::parseBindAddress (asked) ? asked : juce::String();

    connectReceiver();
    connectSender();
    sendFullState();
}

juce::Component* OSCcontroller::createInputEditor() { return ControllerEditorHooks::createInputEditor (*this); }
juce::Component* OSCcontroller::createSettingsEditor() { return ControllerEditorHooks::createSettingsEditor (*this); }
