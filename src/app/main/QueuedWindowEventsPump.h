#pragma once

#include <juce_events/juce_events.h>

/*  Hands window events to the windows when they have waited in the display
    connection's own queue.

    The X client library reads every event that has arrived whenever the
    program talks to the server and waits for an answer (a repaint's
    completion check, a pointer query). Those events then sit in the library's
    queue, where the message loop, which wakes only when the connection's
    socket has data, does not see them. Inside a modal loop started by a key
    (the add-chain key opens the chain settings window) the outer handler that
    would have drained them is itself waiting, so the dialog took no click or
    key until some later input arrived. Polling the queue between messages
    delivers them at once. Message thread.
*/
class QueuedWindowEventsPump : private juce::Timer
{
public:
    QueuedWindowEventsPump();

private:
    void timerCallback() override;
};
