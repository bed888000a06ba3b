#include "OSCcontroller.h"

#include <cmath>
#include <sys/socket.h>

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
}

OSCcontroller::~OSCcontroller()
{
    if (receiverSocket != nullptr)
        receiverSocket->shutdown(); // wakes the receiver's thread at once

    juce::OSCReceiver::disconnect();
    juce::OSCReceiver::removeListener (this);
    juce::OSCSender::disconnect();
}

KsControl* OSCcontroller::createControl (int style)
{
    auto* control = new OSCcontrol (*this);
    control->setControlStyle (style);

    static const char* const names[] = { "Knob", "Fader", "Button" };
    control->setName (style >= 0 && style < 3 ? names[style] : "Control");
    addControl (control);
    return control;
}

//==============================================================================
bool OSCcontroller::connectReceiver()
{
    if (receiverSocket != nullptr)
        receiverSocket->shutdown();

    juce::OSCReceiver::disconnect();
    receiverSocket.reset();
    receiverStatus = openReceiverSocket();
    receiverConnected = receiverStatus.isEmpty();

    if (! receiverConnected)
        juce::Logger::writeToLog (getName() + ": " + receiverStatus);

    if (! listening)
    {
        juce::OSCReceiver::addListener (this);
        listening = true;
    }

    return receiverConnected;
}

juce::String OSCcontroller::openReceiverSocket()
{
    const auto where = "OSC port " + juce::String (receivePort) + " on " + bindAddress;

    if (! isUdpPort (receivePort))
        return "OSC port " + juce::String (receivePort) + " is not a UDP port";

    auto socket = std::make_unique<juce::DatagramSocket> (false);

    // JUCE makes its sockets share their address; this one shares nothing,
    // so a port held elsewhere fails to bind instead of losing messages.
    const int reuse = 0;
    ::setsockopt (socket->getRawSocketHandle(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));

    if (! socket->bindToPort (receivePort, bindAddress))
        return where + " could not be opened: it is in use or not permitted";

    if (! juce::OSCReceiver::connectToSocket (*socket))
        return where + " could not be read";

    receiverSocket = std::move (socket);
    return {};
}

bool OSCcontroller::connectSender()
{
    senderConnected = isUdpPort (sendPort) && hostAddress.isNotEmpty()
                      && juce::OSCSender::connect (hostAddress, sendPort);
    return senderConnected;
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
    const auto text = address.trim();

    if (text.isEmpty())
    {
        bindAddress = loopbackAddress;
        return true;
    }

    const juce::IPAddress parsed (text);

    if (parsed.isIPv6 || parsed.toString() != text)
        return false;

    bindAddress = text;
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

    // By index: a control's followers may add or delete controls.
    for (int i = 0; i < getNumControls(); ++i)
    {
        if (auto* control = dynamic_cast<OSCcontrol*> (getControl (i)))
        {
            if (control->isLearning())
                control->learnAddress (incoming, renameOnLearn);

            if (control->matches (incoming))
                control->handleInputValue (OSCcontrol::rawValueOf (message));
        }
    }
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
    tree.setProperty (bindKey, bindAddress, nullptr);
}

void OSCcontroller::loadState (const juce::ValueTree& tree, bool newIds)
{
    KsController::loadState (tree, newIds);
    setPingAddress (tree.getProperty (pingKey, "/").toString());
    receivePort = storedPort (tree, inPortKey, getName());
    sendPort = storedPort (tree, outPortKey, getName());
    hostAddress = tree.getProperty (hostKey, juce::String()).toString();

    if (! setBindAddress (tree.getProperty (bindKey, juce::String()).toString()))
    {
        juce::Logger::writeToLog (getName() + ": the stored OSC bind address is not an IPv4 address; the input stays on this machine");
        bindAddress = loopbackAddress;
    }

    connectReceiver();
    connectSender();
}
