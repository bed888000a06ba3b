#pragma once

#include <memory>

class KsProcessorBase;
class ProcessorChain;

// Processors entering and leaving the project. The data module calls it for
// plug-ins, the chain manager for chains. Message thread only.
class ProcessorAddRemoveListener
{
public:
    virtual ~ProcessorAddRemoveListener() = default;

    // A plug-in container was created and added to the project.
    virtual void processorAdded (std::shared_ptr<KsProcessorBase> processor) = 0;

    // The processor is about to leave the project; it is still alive here.
    virtual void processorRemoved (KsProcessorBase* processor) = 0;

    // The user placed a processor: a new or duplicated plug-in, in the graph
    // or in a chain.
    virtual void processorInserted (KsProcessorBase* processor) = 0;

    // A plug-in was replaced under the same id; this is the new one.
    virtual void processorReplaced (KsProcessorBase*) {}

    // The user added a new chain with the add-chain command.
    virtual void chainAddedByUser (ProcessorChain*) {}
};
