/*
 * Passes each change of the selection on to the processor concerned as its selected flag, skipping
 * null entries.
 */
#include "processors/plugins/pluginSelection.h"

#include "processors/KsProcessorBase.h"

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
