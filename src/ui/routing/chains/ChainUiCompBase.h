#pragma once

#include "processors/ksProcessorListener.h"

#include <juce_core/juce_core.h>

#include <memory>

class ProcessorChain;

// What the chain row, the chain header and the plug-in strip share: the chain
// they show, held and listened to, and the chain's notifications turned into
// two refreshes that each of them implements. A change of the chain's state
// refreshes the shown state; a change of its channels or plug-ins rebuilds
// the content. Message thread only.
class ChainUiCompBase : public ksProcessorListener
{
public:
    ChainUiCompBase() = default;
    ~ChainUiCompBase() override;

    void processorChanged (KsProcessorBase*) override { updateState(); }
    void processorIOChanged (KsProcessorBase*) override { updateContent(); }

    // Told before the component lets go of the chain it showed.
    virtual void processorDetached (std::shared_ptr<ProcessorChain> oldChain) = 0;
    // Rebuilds the children and the layout from the held chain.
    virtual void updateContent() = 0;
    // Refreshes the texts and toggles from the held chain.
    virtual void updateState() = 0;

    // Shows the chain (null shows none). The same chain again registers
    // nothing new but still refreshes, content first, then state.
    void setProcessor (std::shared_ptr<ProcessorChain> newChain);

    ProcessorChain* getChain() const noexcept { return chain.get(); }
    const std::shared_ptr<ProcessorChain>& getSharedChain() const noexcept { return chain; }

protected:
    std::shared_ptr<ProcessorChain> chain;

private:
    JUCE_DECLARE_NON_COPYABLE (ChainUiCompBase)
};
