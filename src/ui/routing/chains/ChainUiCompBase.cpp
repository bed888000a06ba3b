/*
 * Swaps the shown chain and moves the listener registration along with it; the old chain is told
 * goodbye before its pointer is overwritten, as that may be the last reference.
 */
#include "ui/routing/chains/ChainUiCompBase.h"

#include "processors/chains/ProcessorChain.h"

ChainUiCompBase::~ChainUiCompBase()
{
    if (chain != nullptr)
        chain->removeProcessorListener (this);
}

void ChainUiCompBase::setProcessor (std::shared_ptr<ProcessorChain> newChain)
{
    if (newChain != chain)
    {
        if (chain != nullptr)
        {
            processorDetached (chain);
            chain->removeProcessorListener (this);
        }

        chain = std::move (newChain);

        if (chain != nullptr)
            chain->addProcessorListener (this);
    }

    updateContent();
    updateState();
}
