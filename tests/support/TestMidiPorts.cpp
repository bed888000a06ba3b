/*
 * Simulates MIDI input and output devices in memory, so that a test can list, open, feed and
 * inspect ports without hardware. A test adds named entries, the code under test opens them by
 * identifier, and messages then flow in through inject or out through sendMessageNow into a log
 * kept per output name. One mutex guards the lists and the log, a second one the gate that can
 * hold senders back, and each input port has its own for its callback. Opened ports refer back to
 * the TestMidiPorts object and deregister in their destructors, so it must outlive them. Helpers
 * for pumping messages and for building and comparing MIDI data close the file.
 */
#include "TestMidiPorts.h"

#include <algorithm>
#include <cstring>

class TestMidiPorts::InputPort
{
public:
    InputPort (juce::String portName, juce::MidiInputCallback* cb) : name (std::move (portName)), callback (cb) {}

    const juce::String name;

    void setStarted (bool shouldRun)
    {
        // Waits for a call in progress, as the platform's ports do.
        const std::lock_guard<std::mutex> calling (callLock);
        started = shouldRun;
    }

    // Returns true only if the callback was called: a port that is stopped, or was never started,
    // drops the message. The callback runs with callLock held, and that mutex is not recursive, so
    // a callback must not start, stop or close its own port.
    bool deliver (const juce::MidiMessage& message)
    {
        const std::lock_guard<std::mutex> calling (callLock);

        if (! started || callback == nullptr)
            return false;

        // The source is null, so a callback under test cannot use it to tell ports apart.
        callback->handleIncomingMidiMessage (nullptr, message);
        return true;
    }

private:
    std::mutex callLock;
    juce::MidiInputCallback* callback;
    bool started = false;
};

// What a device holds. The port itself is shared with inject, which may be
// delivering on another thread while the device closes it.
class TestMidiPorts::InputHandle : public MidiInputPort
{
public:
    InputHandle (TestMidiPorts& o, std::shared_ptr<InputPort> p) : owner (o), port (std::move (p)) {}

    ~InputHandle() override
    {
        // Stopping comes first: inject may already hold its own reference to the port, and
        // forgetting it alone would not keep a late message from the callback.
        port->setStarted (false);
        owner.forgetInput (port.get());
    }

    juce::String getName() const override { return port->name; }
    void start() override { port->setStarted (true); }
    void stop() override { port->setStarted (false); }

private:
    TestMidiPorts& owner;
    const std::shared_ptr<InputPort> port;
};

class TestMidiPorts::OutputPort : public MidiOutputPort
{
public:
    OutputPort (TestMidiPorts& o, juce::String n) : owner (o), name (std::move (n)) {}
    ~OutputPort() override { owner.forgetOutput (this); }

    juce::String getName() const override { return name; }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        // Two senders at once would garble a real port's stream.
        owner.passSendGate();

        // The gate is passed before this, so senders held there do not count as overlapping.
        // exchange gives the previous value: true means that another sender is between here and
        // the store below.
        if (busy.exchange (true))
            owner.sendsOverlapped.store (true);

        owner.recordSent (name, message);
        busy.store (false);
    }

private:
    TestMidiPorts& owner;
    const juce::String name;
    std::atomic<bool> busy { false };
};

//==============================================================================
void TestMidiPorts::addInput (const juce::String& name, bool opens)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Inputs and outputs draw on one counter, so a name that is added again gets a new identifier.
    // With the counter at 3, an input becomes "in-3" and an output added next "out-4".
    inputs.push_back ({ juce::MidiDeviceInfo (name, "in-" + juce::String (nextIdentifier++)), opens });
}

void TestMidiPorts::addOutput (const juce::String& name, bool opens)
{
    const std::lock_guard<std::mutex> guard (lock);
    outputs.push_back ({ juce::MidiDeviceInfo (name, "out-" + juce::String (nextIdentifier++)), opens });
}

// Drops each listed input of this name, but leaves ports already open alone: they stay in
// openInputs and inject still reaches them.
void TestMidiPorts::removeInput (const juce::String& name)
{
    const std::lock_guard<std::mutex> guard (lock);
    inputs.erase (std::remove_if (inputs.begin(), inputs.end(), [&] (const Listed& l) { return l.info.name == name; }), inputs.end());
}

void TestMidiPorts::removeOutput (const juce::String& name)
{
    const std::lock_guard<std::mutex> guard (lock);
    outputs.erase (std::remove_if (outputs.begin(), outputs.end(), [&] (const Listed& l) { return l.info.name == name; }), outputs.end());
}

juce::Array<juce::MidiDeviceInfo> TestMidiPorts::getAvailableInputs()
{
    const std::lock_guard<std::mutex> guard (lock);
    juce::Array<juce::MidiDeviceInfo> result;

    for (auto& l : inputs)
        result.add (l.info);

    return result;
}

juce::Array<juce::MidiDeviceInfo> TestMidiPorts::getAvailableOutputs()
{
    const std::lock_guard<std::mutex> guard (lock);
    juce::Array<juce::MidiDeviceInfo> result;

    for (auto& l : outputs)
        result.add (l.info);

    return result;
}

std::unique_ptr<MidiInputPort> TestMidiPorts::openInput (const juce::String& identifier, juce::MidiInputCallback* callback)
{
    std::shared_ptr<InputPort> port;

    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = std::find_if (inputs.begin(), inputs.end(), [&] (const Listed& l) { return l.info.identifier == identifier; });

        // An entry added with opens false is listed like the others, yet opening it gives null, as
        // an unknown or empty identifier does.
        if (identifier.isEmpty() || found == inputs.end() || ! found->opens)
            return {};

        port = std::make_shared<InputPort> (found->info.name, callback);
        openInputs.push_back (port);
    }

    return std::make_unique<InputHandle> (*this, std::move (port));
}

std::unique_ptr<MidiOutputPort> TestMidiPorts::openOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = std::find_if (outputs.begin(), outputs.end(), [&] (const Listed& l) { return l.info.identifier == identifier; });

    if (identifier.isEmpty() || found == outputs.end() || ! found->opens)
        return {};

    auto port = std::make_unique<OutputPort> (*this, found->info.name);
    // A plain pointer, as the caller owns the port; the port's destructor takes it out again under
    // the same lock.
    openOutputs.push_back (port.get());
    return port;
}

void TestMidiPorts::forgetInput (InputPort* port)
{
    const std::lock_guard<std::mutex> guard (lock);
    openInputs.erase (std::remove_if (openInputs.begin(), openInputs.end(), [&] (auto& p) { return p.get() == port; }), openInputs.end());
}

void TestMidiPorts::forgetOutput (OutputPort* port)
{
    const std::lock_guard<std::mutex> guard (lock);
    openOutputs.erase (std::remove (openOutputs.begin(), openOutputs.end(), port), openOutputs.end());
}

// Returns how many open ports took the message: with two open on the same name and one of them
// stopped, 1. The targets are copied under the lock and called after its release, so a callback
// may itself send or open ports, which need that lock.
int TestMidiPorts::inject (const juce::String& inputName, const juce::MidiMessage& message)
{
    std::vector<std::shared_ptr<InputPort>> targets;

    {
        const std::lock_guard<std::mutex> guard (lock);

        for (auto& port : openInputs)
            if (port->name == inputName)
                targets.push_back (port);
    }

    int delivered = 0;

    for (auto& port : targets)
        if (port->deliver (message))
            ++delivered;

    return delivered;
}

void TestMidiPorts::recordSent (const juce::String& outputName, const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Runs on the sender's thread, so the id stored is that of the thread that sent.
    sent[outputName].push_back ({ message, std::this_thread::get_id() });
}

std::vector<TestMidiPorts::Sent> TestMidiPorts::getSent (const juce::String& outputName) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = sent.find (outputName);
    return found != sent.end() ? found->second : std::vector<Sent>();
}

int TestMidiPorts::getNumSent (const juce::String& outputName) const
{
    return (int) getSent (outputName).size();
}

void TestMidiPorts::clearSent()
{
    const std::lock_guard<std::mutex> guard (lock);
    sent.clear();
}

int TestMidiPorts::getNumOpenInputs (const juce::String& name) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) std::count_if (openInputs.begin(), openInputs.end(), [&] (auto& p) { return p->name == name; });
}

int TestMidiPorts::getNumOpenOutputs (const juce::String& name) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) std::count_if (openOutputs.begin(), openOutputs.end(), [&] (auto* p) { return p->getName() == name; });
}

void TestMidiPorts::closeSendGate()
{
    const std::lock_guard<std::mutex> guard (gateLock);
    gateClosed = true;
}

void TestMidiPorts::openSendGate()
{
    {
        const std::lock_guard<std::mutex> guard (gateLock);
        gateClosed = false;
    }

    // Wakes all the waiting senders, each of which checks the gate again before it goes on.
    gateChanged.notify_all();
}

int TestMidiPorts::getNumSendsWaiting() const
{
    const std::lock_guard<std::mutex> guard (gateLock);
    return sendsWaiting;
}

// Blocks the sending thread while the gate is closed. The count changes only under gateLock, so a
// test can poll getNumSendsWaiting to learn that a sender has arrived here.
void TestMidiPorts::passSendGate()
{
    std::unique_lock<std::mutex> guard (gateLock);

    if (! gateClosed)
        return;

    ++sendsWaiting;
    gateChanged.wait (guard, [this] { return ! gateClosed; });
    --sendsWaiting;
}

// Makes room for n messages in all, so that the log's vector need not grow during a send.
// clearSent discards the reservation with the log, so reserve after clearing.
void TestMidiPorts::reserveSent (const juce::String& outputName, int n)
{
    const std::lock_guard<std::mutex> guard (lock);
    sent[outputName].reserve ((size_t) n);
}

// Checks the condition before dispatching anything, then between slices of 5 ms, and once more
// after the time has run out. Call it on the message thread, whose loop it runs.
bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

// Ignores time stamps. Sizes are compared first, so memcmp never reads past the shorter message.
bool sameMidiBytes (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    return a.getRawDataSize() == b.getRawDataSize()
        && std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) == 0;
}

// The length counts both framing bytes, so it must be at least 2: 5 with a fill of 1 gives f0 01
// 01 01 f7.
juce::MidiMessage sysexOfLength (int totalBytes, juce::uint8 fill)
{
    std::vector<juce::uint8> bytes ((size_t) totalBytes, fill);
    bytes.front() = 0xf0;
    bytes.back() = 0xf7;
    return juce::MidiMessage (bytes.data(), totalBytes);
}
