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

    // A chain's plug-in list changed (insert, move, transfer).
    virtual void pluginListChanged (KsProcessorBase*) {}

    // The channel counts, the bus layout or the plug-in order changed.
    virtual void processorIOChanged (KsProcessorBase*) {}

    virtual void processorNameChanged (KsProcessorBase*) {}

    // Enable, bypass, audio mute, MIDI mute, isolate or listen/solo changed.
    virtual void processorStateChanged (KsProcessorBase*) {}
};
