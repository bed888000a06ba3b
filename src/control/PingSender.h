#pragma once

#include <juce_events/juce_events.h>

// A controller's keep-alive timer: while enabled it sends a change message
// every interval, on which the controller sends its ping. The message type
// and value describe the ping's argument (0 none, 1 a float, 2 an integer)
// for the controllers that send one.
//
// Message thread only.
class PingSender : public juce::Timer,
                   public juce::ChangeBroadcaster
{
public:
    PingSender() = default;
    ~PingSender() override { stopTimer(); }

    // The shortest interval the settings offer; a shorter one is raised to it.
    static constexpr int shortestInterval = 200;

    // A running ping restarts with the new interval.
    void setInterval (int ms);
    int getInterval() const noexcept { return interval; }

    void setEnabled (bool shouldRun);
    void start() { setEnabled (true); }
    void stop() { setEnabled (false); }
    bool isEnabled() const noexcept { return isTimerRunning(); }

    int getMessageType() const noexcept { return messageType; }
    void setMessageType (int type) noexcept { messageType = type; }
    float getStartValue() const noexcept { return startValue; }
    void setStartValue (float value) noexcept { startValue = value; }
    bool getCount() const noexcept { return count; }
    void setCount (bool shouldCount) noexcept { count = shouldCount; }

    void timerCallback() override { sendChangeMessage(); }

private:
    int interval = 500;
    int messageType = 0;
    float startValue = 0.0f;
    bool count = false;

    JUCE_DECLARE_NON_COPYABLE (PingSender)
};
