#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A viewport that keeps its scroll position in step with others: it copies
// the view x of its horizontal source and the view y of its vertical source,
// and tells its followers whenever its own visible area moves. A link takes
// both halves: B follows A vertically when B has A as vertical source and A
// has B as follower.
//
// Message thread only. Change messages are asynchronous, so a follower
// catches up on the next pass of the message loop; it moves only when the
// copied coordinate differs from its own, so two viewports that follow each
// other settle instead of echoing changes back and forth.
class LinkedViewport : public juce::Viewport,
                       public juce::ChangeBroadcaster,
                       public juce::ChangeListener
{
public:
    LinkedViewport();
    ~LinkedViewport() override;

    void setHorizontalSource (LinkedViewport* source) noexcept { horizontalSource = source; }
    void setVerticalSource (LinkedViewport* source) noexcept { verticalSource = source; }
    LinkedViewport* getHorizontalSource() const noexcept { return horizontalSource; }
    LinkedViewport* getVerticalSource() const noexcept { return verticalSource; }

    // Null and a follower already registered are ignored.
    void addFollower (LinkedViewport* follower);
    // For an owner that destroys its viewports at different times: the
    // follower stops hearing from this one and forgets it as a source.
    void removeFollower (LinkedViewport* follower);

    void visibleAreaChanged (const juce::Rectangle<int>&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    LinkedViewport* horizontalSource = nullptr; // not owned
    LinkedViewport* verticalSource = nullptr;   // not owned
    juce::Array<LinkedViewport*> followers;

    JUCE_DECLARE_NON_COPYABLE (LinkedViewport)
};
