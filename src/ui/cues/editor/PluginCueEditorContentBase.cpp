/*
 * Uses the processor id as the combo item id, so filling the list, selecting the cue's target and
 * reading the choice back share one number and need no lookup table. The list is rebuilt from the
 * data module at each fill, and a selection is resolved afresh at each call, so no processor
 * pointer is kept here.
 */
#include "ui/cues/editor/PluginCueEditorContentBase.h"

#include "cues/CueAction.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"

KsProcessorBase* PluginCueEditorContentBase::getSelectedProcessor (const juce::ComboBox& combo) const
{
    // A combo reports 0 while nothing is selected, so 0 is answered without a search.
    const int id = combo.getSelectedId();
    return id == 0 ? nullptr : PluginCueAction::findProcessorById (dataModule, id);
}

void PluginCueEditorContentBase::fillProcessorCombo (juce::ComboBox& combo,
                                                     PluginCueAction* action,
                                                     bool includeChained) const
{
    // Cleared before the null check, so that without an action or data module the combo ends empty
    // instead of keeping earlier entries.
    combo.clear (juce::dontSendNotification);
    if (action == nullptr || dataModule == nullptr)
        return;

    auto addEntry = [&combo] (KsProcessorBase& processor)
    {
        const auto name = processor.getName();
        const int id = processor.getProcessorId();
        if (name.isNotEmpty() && id != 0)
            combo.addItem (name, id);
    };

    if (auto* plugins = dataModule->getPluginManager())
        for (int i = 0; i < plugins->getNumPlugins(); ++i)
            if (auto* plugin = plugins->getPlugin (i))
                if (includeChained || ! plugin->isInsideChain())
                    addEntry (*plugin);

    combo.addSeparator();

    if (auto* core = dataModule->getAudioCore())
        if (auto* chains = core->getChainManager())
            for (int i = 0; i < chains->getNumChains(); ++i)
                if (auto* chain = chains->getChain (i))
                    addEntry (*chain);

    // Comes last because a combo can only select an id it already holds.
    combo.setSelectedId (action->getPluginId(), juce::dontSendNotification);
}
