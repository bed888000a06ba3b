/*
 * Passes selecting and deselecting an item on to the processor through setSelected; a null
 * processor is ignored.
 */
#include "pluginSelection.h"

#include "KsProcessorBase.h"

void pluginSelection::itemSelected (KsProcessorBase* processor)
{
    if (processor != nullptr)
        processor->setSelected (true);
}

void pluginSelection::itemDeselected (KsProcessorBase* processor)
{
    if (processor != nullptr)
        processor->setSelected (false);
}
