#include "TestPluginProcessor.h"

#include <array>

// "Kestrum Test Gain": output = input × "Gain". Ten "Aux" parameters without
// any effect give the host a parameter list to page through, three programs
// set the gain, and a free "note" that only the state carries makes a state
// round-trip observable. Its small editor of a fixed size gives editor
// windows something real to hold. Mono, stereo and eight channels are accepted on the
// main buses so that bus-layout code has something to probe.
namespace
{
class GainEditor final : public juce::AudioProcessorEditor
{
public:
    static constexpr int width = 360;
    static constexpr int height = 120;

    explicit GainEditor (juce::AudioProcessor& owner)
        : juce::AudioProcessorEditor (owner)
    {
        setResizable (false, false);
        setSize (width, height);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff202a33));
        g.setColour (juce::Colour (0xffe8f0f5));
        g.setFont (20.0f);
        g.drawText ("Kestrum Test Gain", getLocalBounds().reduced (12), juce::Justification::centred);
    }
};

struct Program
{
    const char* name;
    float gain;
};

constexpr std::array<Program, 3> programs { { { "Unity", 1.0f }, { "Half", 0.5f }, { "Double", 2.0f } } };

class GainPlugin final : public TestPluginProcessor,
                         private juce::AsyncUpdater
{
public:
    GainPlugin()
        : TestPluginProcessor (stereoInOut())
    {
        addParameter (gain = new juce::AudioParameterFloat ({ "gain", 1 }, "Gain", { 0.0f, 2.0f }, 1.0f));

        for (int i = 1; i <= 10; ++i)
            addParameter (new juce::AudioParameterFloat ({ "aux" + juce::String (i), 1 }, "Aux " + juce::String (i),
                                                         { 0.0f, 1.0f }, 0.5f));
    }

    ~GainPlugin() override { cancelPendingUpdate(); }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto channels = layouts.getMainOutputChannels();
        return layouts.getMainInputChannels() == channels && (channels == 1 || channels == 2 || channels == 8);
    }

    using TestPluginProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.applyGain (gain->get());
    }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new GainEditor (*this); }

    int getNumPrograms() override { return (int) programs.size(); }
    int getCurrentProgram() override { return currentProgram; }
    const juce::String getProgramName (int index) override
    {
        return juce::isPositiveAndBelow (index, programs.size()) ? programs[(size_t) index].name : "";
    }

    void setCurrentProgram (int index) override
    {
        if (! juce::isPositiveAndBelow (index, programs.size()))
            return;

        currentProgram = index;
        gain->setValueNotifyingHost (gain->convertTo0to1 (programs[(size_t) index].gain));

        // A host that switches programs through the wrapper's "Program"
        // parameter is not told of parameter changes made inside that call;
        // announcing the gain again afterwards brings its view up to date.
        triggerAsyncUpdate();
    }

    void getStateInformation (juce::MemoryBlock& destData) override
    {
        juce::ValueTree state ("KestrumTestGain");
        state.setProperty ("note", note, nullptr);
        state.setProperty ("program", currentProgram, nullptr);

        for (auto* parameter : getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                state.setProperty (withId->getParameterID(), parameter->getValue(), nullptr);

        juce::MemoryOutputStream stream (destData, false);
        state.writeToStream (stream);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        const auto state = juce::ValueTree::readFromData (data, (size_t) sizeInBytes);

        if (! state.hasType ("KestrumTestGain"))
            return;

        note = state["note"].toString();
        currentProgram = state.getProperty ("program", currentProgram);

        for (auto* parameter : getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                if (state.hasProperty (withId->getParameterID()))
                    parameter->setValueNotifyingHost ((float) state[withId->getParameterID()]);
    }

private:
    void handleAsyncUpdate() override
    {
        gain->beginChangeGesture();
        gain->setValueNotifyingHost (gain->convertTo0to1 (gain->get()));
        gain->endChangeGesture();
    }

    juce::AudioParameterFloat* gain = nullptr;
    int currentProgram = 0;
    juce::String note; // message thread: only the state reads and writes it
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GainPlugin();
}
