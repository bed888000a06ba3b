#pragma once

#include "processors/ksProcessorListener.h"

#include <juce_events/juce_events.h>

class DataModule;
class KsProcessorBase;
class PluginContainer;
class PluginWindowManager;

// The base of the side panels that inspect the selected processor. It follows
// the window manager's selection: at every change the panel takes the first
// selected processor (or none), is registered as a listener of exactly the
// processor it holds, and has its hooks called to stop and start listening
// and to show or clear itself. Not a component: a panel derives from this
// first and then from juce::Component.
//
// A panel that only makes sense for plug-ins leaves showAnyProcessor off; a
// selected chain then holds and listens, but shows the empty state.
//
// Message thread only. The window manager outlives every panel.
class PluginEditorBase : public juce::ChangeListener,
                         public ksProcessorListener
{
public:
    PluginEditorBase (PluginWindowManager* windowManager, DataModule* dataModule);
    ~PluginEditorBase() override;

    // Reacts to the selection only; a panel that overrides it for its own
    // broadcasters calls this first.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Lets go of the processor held (if any) and takes this one, or none.
    void setProcessor (KsProcessorBase*);

    // Shows the held processor; never called with none held.
    virtual void showProcessor() = 0;
    // Shows the empty state (panels disable themselves).
    virtual void clearProcessor() = 0;
    // Registers with the held processor's other broadcasters.
    virtual void startListening() = 0;
    // Undoes startListening while the old processor is still held; harmless
    // when nothing is registered.
    virtual void stopListening() = 0;
    // Shows the held processor when this panel shows its kind, else clears.
    virtual void update();
    // Runs after a new processor is stored and before listening starts.
    virtual void processorSelected() {}

    void processorChanged (KsProcessorBase*) override {}
    // A plug-in that set itself up again from its instance is shown afresh;
    // a chain's plug-in list changes are not this base's business.
    void pluginListChanged (KsProcessorBase*, int changeKind) override;

    KsProcessorBase* getProcessor() const noexcept { return processor; }
    PluginContainer* getPlugin() const noexcept { return plugin; }

protected:
    PluginWindowManager* windowManager;
    DataModule* dataModule;
    PluginContainer* plugin = nullptr;     // the held processor when it is a plug-in container
    KsProcessorBase* processor = nullptr;  // the held processor
    bool showAnyProcessor = false;

private:
    JUCE_DECLARE_NON_COPYABLE (PluginEditorBase)
};
