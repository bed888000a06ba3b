/*
 * Keeps two tables of editor makers by protocol name, one for input editors and one for settings
 * panels, and looks a controller's maker up when an editor is asked for.
 */
#include "control/ControllerEditorHooks.h"

#include "control/KsController.h"

#include <map>

namespace ControllerEditorHooks
{
namespace
{
// Made on first use, so a maker can be installed at any point of the program's start.
std::map<juce::String, Maker>& inputMakers()
{
    static std::map<juce::String, Maker> makers;
    return makers;
}

std::map<juce::String, Maker>& settingsMakers()
{
    static std::map<juce::String, Maker> makers;
    return makers;
}

juce::Component* make (std::map<juce::String, Maker>& makers, KsController& controller)
{
    const auto found = makers.find (controller.getProtocolName());
    // An unknown protocol and an empty maker both give null. Using find keeps a lookup from adding
    // an entry.
    return found != makers.end() && found->second != nullptr ? found->second (controller) : nullptr;
}
} // namespace

// Installing again under the same name replaces the earlier maker.
void setInputEditorMaker (const juce::String& protocolName, Maker maker) { inputMakers()[protocolName] = std::move (maker); }
void setSettingsEditorMaker (const juce::String& protocolName, Maker maker) { settingsMakers()[protocolName] = std::move (maker); }

juce::Component* createInputEditor (KsController& controller) { return make (inputMakers(), controller); }
juce::Component* createSettingsEditor (KsController& controller) { return make (settingsMakers(), controller); }
} // namespace ControllerEditorHooks
