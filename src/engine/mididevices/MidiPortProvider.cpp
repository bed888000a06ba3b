/*
 * Implements the port interfaces on top of JUCE's MIDI classes. The provider lists the system's
 * devices and opens one by its identifier, wrapping the result in a small port object that owns it
 * and forwards calls to it. An opened input delivers nothing until its port is started.
 */
#include "engine/mididevices/MidiPortProvider.h"

namespace
{
    class SystemInputPort : public MidiInputPort
    {
    public:
        explicit SystemInputPort (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}

        // The framework's input stops in its destructor and, with ALSA,
        // unregisters under the lock its input thread calls back under. The
        // device also waits out its own calls in flight (MidiInputDevice).
        ~SystemInputPort() override { input.reset(); }

        juce::String getName() const override { return input->getName(); }
        void start() override { input->start(); }
        void stop() override { input->stop(); }

    private:
        std::unique_ptr<juce::MidiInput> input;
    };

    // Adds no locking of its own, so the one-message-at-a-time rule rests with the caller.
    class SystemOutputPort : public MidiOutputPort
    {
    public:
        explicit SystemOutputPort (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}

        juce::String getName() const override { return output->getName(); }
        void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };

    // Holds no state: each list is queried afresh, so an index is only meaningful against the list
    // it was taken from.
    class SystemPorts : public MidiPortProvider
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return juce::MidiInput::getAvailableDevices(); }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return juce::MidiOutput::getAvailableDevices(); }

        std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override
        {
            if (identifier.isEmpty())
                return {};

            // A port object is created only around a device that did open, which is why its
            // methods use the pointer without a null check.
            if (auto input = juce::MidiInput::openDevice (identifier, callback))
                return std::make_unique<SystemInputPort> (std::move (input));

            return {};
        }

        std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
        {
            // An empty identifier is what a device passes for an index outside the port list.
            if (identifier.isEmpty())
                return {};

            if (auto output = juce::MidiOutput::openDevice (identifier))
                return std::make_unique<SystemOutputPort> (std::move (output));

            return {};
        }
    };
}

// Each call makes a new provider, which lives as long as any device sharing it.
std::shared_ptr<MidiPortProvider> MidiPortProvider::createSystemPorts()
{
    return std::make_shared<SystemPorts>();
}
