#include "ui/toolkit/windows/StopAllKeys.h"

#include <algorithm>

namespace
{
// A key that puts a character into the field that has the keyboard: the
// field keeps it, whatever command the key is mapped to.
bool typesIntoAField (const juce::KeyPress& key)
{
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    const auto mods = key.getModifiers();
    return field != nullptr && ! field->isReadOnly() && key.getTextCharacter() >= ' ' && ! mods.isCommandDown() && ! mods.isCtrlDown()
           && ! mods.isAltDown();
}
} // namespace

StopAllKeys::StopAllKeys (juce::ApplicationCommandManager& manager, juce::CommandID stopAllCommand)
    : commands (manager), stopAll (stopAllCommand)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    globalFocusChanged (juce::Component::getCurrentlyFocusedComponent());
}

StopAllKeys::~StopAllKeys()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (auto* c = focused.getComponent())
        c->removeKeyListener (this);

    for (auto& window : windows)
        if (auto* c = window.getComponent())
            c->removeKeyListener (this);
}

// Called after the focus has moved, and at once when a window opens with the
// keys: its component has the ears before any key reaches it.
void StopAllKeys::globalFocusChanged (juce::Component* nowFocused)
{
    if (auto* old = focused.getComponent(); old != nullptr && old != nowFocused)
        stopListeningTo (*old);

    focused = nowFocused;

    if (nowFocused != nullptr)
        listenTo (*nowFocused);

    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (const auto& w) { return w == nullptr; }), windows.end());
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);

        if (window == nullptr)
            continue;

        // Again for a window heard already: the ears added last hear first.
        listenTo (*window);

        if (std::find (windows.begin(), windows.end(), window) == windows.end())
            windows.emplace_back (window);
    }
}

void StopAllKeys::listenTo (juce::Component& c)
{
    c.removeKeyListener (this);
    c.addKeyListener (this);
}

void StopAllKeys::stopListeningTo (juce::Component& c)
{
    if (std::find (windows.begin(), windows.end(), &c) == windows.end())
        c.removeKeyListener (this);
}

bool StopAllKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (typesIntoAField (key) || ! commands.getKeyMappings()->containsMapping (stopAll, key))
        return false;

    commands.invokeDirectly (stopAll, false);
    return true;
}
