#pragma once

#include "processors/UnheardCopy.h"
#include "processors/plugins/PluginContainerBase.h"
#include "processors/snapshots/PluginSnapshotList.h"
#include "processors/snapshots/ProcessorWithSnapshot.h"

#include <atomic>
#include <memory>

// What the rest of the program sees of one hosted plug-in: the processor that
// the graph runs as a node of its own, or a chain runs among its plug-ins. It
// adds the processing step (gains, fades, bypass, mute, MIDI properties with
// thru and panic, meters, listen bus) around the plug-in's own processing,
// the plug-in's snapshots, its parameters as controllable parameters, the
// "Plugin" tree, and the state of its editor window.
//
// Threads. The processing step runs on the audio thread or a graph worker; it
// enters the container's block gate and is silent for a block while `suspend`
// holds the gate closed, so the plug-in is never prepared or released
// mid-block (suspend waits for a block in progress). The rest
// runs on the message thread, except the plug-in's callbacks (see the base).
class PluginContainer : public PluginContainerBase,
                        public ProcessorWithSnapshot
{
public:
    enum { showEditorParameter = 0x3020 };

    // Asks the cache for what a block reads first: the container's state
    // and the hosted plug-in's object.
    void prefetchBlockState() const noexcept
    {
        KsProcessorBase::prefetchBlockState();
        __builtin_prefetch (&plugin);

        if (auto* p = plugin.get())
        {
            __builtin_prefetch (p);
            __builtin_prefetch (reinterpret_cast<const char*> (p) + 64);
        }
    }

    // Only the plug-in manager creates containers, always with a plug-in.
    PluginContainer (std::unique_ptr<juce::AudioPluginInstance>, DataModule&);
    ~PluginContainer() override;

    // Binds the container to its plug-in: listener, parameters, play head,
    // latency, channels. The constructor runs it.
    void adoptPlugin();

    //==============================================================================
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void prepareToPlay (double sampleRate, int blockSize) override;

    //==============================================================================
    juce::String getDisplayName() const;

    bool getUseMinimalView() const noexcept { return useMinimalView; }
    void setUseMinimalView (bool shouldUseMinimalView);
    bool isEditorShown() const noexcept { return editorShown; }
    void setEditorShown (bool shown) noexcept { editorShown = shown; }
    juce::Point<int> getEditorPosition() const noexcept { return editorPosition; }
    juce::Point<int> getEditorSize() const noexcept { return editorSize; }
    void setEditorBounds (juce::Point<int> position, juce::Point<int> size) noexcept;
    bool isLayoutRefused() const noexcept { return layoutRefused; }
    void setLayoutRefused (bool refused) noexcept { layoutRefused = refused; }
    bool hasProcessedBlock() const noexcept { return hasProcessed.load(); }
    bool isDpiAware() const noexcept { return dpiAware; }

    // Applies the input gain a second time before the plug-in: projects of
    // some older versions were balanced with it.
    bool getDoubleInputGain() const noexcept { return doubleInputGain.load(); }
    void setDoubleInputGain (bool shouldDouble) noexcept { doubleInputGain.store (shouldDouble); }

    SnapshotListBase& getSnapshotList() override { return *snapshotList; }
    PluginSnapshotList& getPluginSnapshotList() noexcept { return *snapshotList; }

    int getPluginLatency() const;
    juce::Array<juce::AudioProcessorParameter*> getPluginParameters() const;
    juce::PluginDescription getPluginDescription() const;

    //==============================================================================
    // The plug-in's context menu, opened near the component (message thread).
    enum ContextMenuItem
    {
        renameItem = 1,
        removeItem = 2,
        insertAfterItem = 3,
        insertBeforeItem = 4,
        replaceItem = 5,
        duplicateItem = 6,
        minimalViewItem = 7
    };

    void showContextMenu (juce::Component*);
    juce::PopupMenu getContextMenu() const;
    void handleContextMenuResult (int itemId, juce::Component*);

    //==============================================================================
    // Bus layout
    void applyBusesLayout (const BusesLayout&);
    int getMaxMainBusChannels (bool isInput) const;
    void useMaximumMainBusChannels();
    void saveBusesLayout (juce::ValueTree& parent) const;
    static void restoreBusesLayout (PluginContainer& container, const juce::ValueTree& bussesLayoutTree);

    // The "Plugin" tree: type, name, id, the processor settings with the
    // plug-in's state and snapshots, and the bus layout.
    void saveToValueTree (juce::ValueTree& tree);

    //==============================================================================
    // KsProcessorBase / KsControllable
    juce::Array<juce::AudioProcessorParameter*> getParameterList() override;
    void buildParameterTree (juce::ValueTree& parent) override;
    juce::String getTypeId() override;
    bool setParameterValue (juce::int32 parameterId, float value, ControllerTransformOptions*, KsControl*) override;
    float getParameterValue (juce::int32 parameterId) override;
    juce::String getParameterValueText (juce::int32 parameterId) override;
    const juce::String getParameterName (juce::int32 parameterId) override;

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;

private:
    bool layoutRefused = false;                 // message thread
    std::atomic<bool> hasProcessed { false };   // processing step writes, the editor window reads
    juce::Array<juce::AudioProcessorParameter*> pluginParameters; // taken once, at construction
    bool editorShown = false;                   // message thread, as the rest below
    juce::Point<int> editorPosition, editorSize;
    bool useMinimalView = false;
    bool dpiAware = true;
    std::atomic<bool> doubleInputGain { false }; // message thread writes, the processing step reads
    std::unique_ptr<PluginSnapshotList> snapshotList;

    // Processing step: the block's MIDI as it entered, kept while MIDI thru
    // is on; sized in prepareToPlay so that keeping it never allocates.
    juce::MidiBuffer thruBuffer;

    // Processing step: what the plug-in runs on while it is not heard, sized
    // in prepareToPlay for the widest block.
    UnheardCopy unheard;
    void runUnheard (const juce::AudioBuffer<float>&, const juce::MidiBuffer&) noexcept;
    void processBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&);

    // The plug-in's last parameter gesture, forwarded to the message thread.
    std::atomic<int> touchedParameter { -1 };
    MessageThreadForwarder gestureForwarder { [this] { touchParameter(); } };
    void touchParameter();

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginContainer)
    JUCE_DECLARE_NON_COPYABLE (PluginContainer)
};
