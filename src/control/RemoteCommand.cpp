/*
 * Counts the outside commands now on the call stack, so that with nested scopes isRunning stays
 * true until the outermost one ends.
 */
#include "control/RemoteCommand.h"

#include "project/ProjectDialogs.h"

namespace RemoteCommand
{
namespace
{
    int depth = 0;
}

bool isRunning()
{
    return depth > 0;
}

Scope::Scope()
{
    ++depth;
}

Scope::~Scope()
{
    --depth;
}

void post (std::function<void()> invoke)
{
    juce::MessageManager::callAsync ([invoke = std::move (invoke)] {
        // Ends when invoke returns, so work left for a later message runs outside it.
        const Scope fromOutside;
        invoke();
    });
}

void refuse (const juce::String& commandName, const juce::String& reason)
{
    ProjectDialogs::tell ("Remote command not run", "\"" + commandName + "\" came from a remote control: " + reason
                                                        + ", which would hold the keyboard during the show. Use it at this computer.");
}
} // namespace RemoteCommand
