#pragma once

class KsProcessorBase;

// What happens to one processor: a state, a gain, the name, a chain's plug-in
// list or the channel layout changed. Panels, views and tree items follow a
// processor through it, and so does a chain for each plug-in it holds.
//
// Message thread only: the processing step never calls a listener. A listener
// removes itself before it is destroyed, because a processor going away does
// not call its listeners.
class ksProcessorListener
{
public:
    virtual ~ksProcessorListener() = default;

    // Anything a display may show: a state, a gain, the listen flag, the name,
    // the latency, the delay.
    virtual void processorChanged (KsProcessorBase* processor) = 0;

    // What pluginListChanged reports. The numbers are what listeners compare.
    enum PluginListChange : int
    {
        // A plug-in container set itself up again from its hosted instance
        // (together with processorChanged and processorIOChanged).
        pluginReloaded = 0,
        // Plug-ins were transferred into the chain from another chain.
        pluginsMovedIn = 1,
        // A plug-in was inserted into the chain or moved inside it: the
        // order of the chain's plug-ins changed.
        pluginOrderChanged = 2,
        // The chain loaded its plug-ins from a tree. The chains view sends the
        // same number when it moves a chain's column: the chains' order changed.
        pluginsLoaded = 3,
        chainOrderChanged = 3
    };

    // A chain's plug-in list changed (insert, move, transfer, load), a plug-in
    // container was set up again, or the chains' order changed; see the kinds
    // above.
    virtual void pluginListChanged (KsProcessorBase*, int /*changeKind*/) {}

    // The channel counts, the bus layout or the plug-in order changed.
    virtual void processorIOChanged (KsProcessorBase*) {}

    virtual void processorNameChanged (KsProcessorBase*) {}

    // Enable, bypass, audio mute, MIDI mute, isolate or listen/solo changed.
    virtual void processorStateChanged (KsProcessorBase*) {}
};
