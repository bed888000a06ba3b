#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A command that arrives from outside the program (an OSC message, a
// controller's button) may come while nobody stands at the screen: it must
// never open a chooser or a question that holds the keyboard, or the GO key
// and the menus stop answering until someone clicks it away. Such a command
// runs inside a Scope; a command whose action needs the user asks isRunning
// and, while it is, runs nothing and says why (refuse). Quit keeps its
// question: whoever sent it asked for the program to end. Message thread.
namespace RemoteCommand
{
// True while a command from outside runs.
bool isRunning();

// Marks the commands run while it exists as coming from outside.
class Scope
{
public:
    Scope();
    ~Scope();

    JUCE_DECLARE_NON_COPYABLE (Scope)
};

// Runs `invoke` later, from the message loop, inside a Scope: posted, as the
// command may close the project or the controller that sent it.
void post (std::function<void()> invoke);

// Tells in a notice and the debug log that the named command came from
// outside and was not run, and why (the window it would have opened).
void refuse (const juce::String& commandName, const juce::String& reason);
} // namespace RemoteCommand
