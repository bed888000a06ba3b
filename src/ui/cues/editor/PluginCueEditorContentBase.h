#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"

class KsProcessorBase;
class PluginCueAction;

// The base of the pages whose cue acts on one processor, a plug-in or a chain,
// chosen in a combo box whose item ids are processor ids. Message thread.
class PluginCueEditorContentBase : public CueEditorContentBase
{
public:
    using CueEditorContentBase::CueEditorContentBase;

    // Copies the present settings of the processor the cue now targets into
    // the cue, then refreshes. A page calls it right after storing a newly
    // chosen target with `PluginCueAction::setTargetProcessor`.
    virtual void captureFromProcessor() = 0;

    // The plug-in, else the chain, whose id the combo has selected; null for
    // nothing selected or an id that is gone.
    KsProcessorBase* getSelectedProcessor (const juce::ComboBox&) const;

    // Fills the combo with the plug-ins (those inside chains only with
    // includeChained), a separator and the chains, each by name with its
    // processor id, and selects the cue's target without notification. An
    // entry with an empty name or id 0 is left out, as the combo would refuse
    // it; a target that is gone selects nothing.
    void fillProcessorCombo (juce::ComboBox&, PluginCueAction*, bool includeChained) const;
};
