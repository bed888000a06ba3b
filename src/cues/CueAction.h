#pragma once

#include "cues/Cue.h"

class KsProcessorBase;

// The base of every cue that performs one action. It adds the fade time
// setter and the per-step increment of a fading action, which moves its value
// one step of `Cue::stepMs` per action step.
class CueAction : public Cue
{
public:
    explicit CueAction (int typeId);

    juce::int64 getDurationMs() const override { return getFadeTime(); }
    Cue* clone() const override;
    void start (DataModule*) override;
    void updateDefaultName() override;

    virtual void setFadeTime (juce::int64 ms);
    virtual void prepareFade (DataModule*) { fadeStep = 0.0; }

    // The increment that takes current to target over the fade time; at least
    // one step, so any fade time below one step moves in one.
    double getFadeStep (double target, double current) const;

    // current + step, but the target once the sum reaches or passes it.
    static float stepTowards (float current, float target, float step);

    // Copies this cue's state into other, with a fresh uid: how the concrete
    // types clone.
    void copyStateTo (CueAction* other) const;

protected:
    // A new cue of the concrete type with this one's state and a fresh uid.
    template <typename Self>
    Cue* cloneAs() const
    {
        auto* copy = new Self();
        copyStateTo (copy);
        return copy;
    }

    double fadeStep = 0.0; // message thread (the action)
};

// A cue action bound to one processor (a plug-in or a chain) by its processor
// id, "PluginId", which outlives the processor: a processor restored under the
// same id is found again.
class PluginCueAction : public CueAction
{
public:
    explicit PluginCueAction (int typeId);

    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    void start (DataModule*) override;

    KsProcessorBase* getTargetProcessor (DataModule*);
    KsProcessorBase* getResolvedTarget() const noexcept { return target.get(); } // as found by the last start
    void setTargetProcessor (KsProcessorBase*);
    juce::int32 getPluginId() const noexcept { return pluginId; }

    // The plug-in with the id, else the chain with it; null for 0 or no match.
    static KsProcessorBase* findProcessorById (DataModule*, juce::int32 processorId);

private:
    juce::int32 pluginId = 0;
    juce::WeakReference<KsProcessorBase> target;
};
