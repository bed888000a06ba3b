#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KsProcessorBase;

// The program-wide selection of processors. Every processor learns whether it
// is a member, so that controller assignments with "Only If Selected" follow
// the selection. Message thread only.
class pluginSelection : public juce::SelectedItemSet<KsProcessorBase*>
{
public:
    pluginSelection() = default;

    void itemSelected (KsProcessorBase* processor) override;
    void itemDeselected (KsProcessorBase* processor) override;
};
