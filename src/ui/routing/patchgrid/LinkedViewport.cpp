/*
 * Links the scrolling of viewports, each axis on its own. A move sends an asynchronous change
 * message to the followers, which read the source's position when the message arrives and copy the
 * coordinate they take from it. The follower array and the change listener list are updated
 * together.
 */
#include "ui/routing/patchgrid/LinkedViewport.h"

LinkedViewport::LinkedViewport() = default;

LinkedViewport::~LinkedViewport() = default;

void LinkedViewport::addFollower (LinkedViewport* follower)
{
    if (follower == nullptr || followers.contains (follower))
        return;

    followers.add (follower);
    addChangeListener (follower);
}

void LinkedViewport::removeFollower (LinkedViewport* follower)
{
    if (follower == nullptr || ! followers.contains (follower))
        return;

    followers.removeFirstMatchingValue (follower);
    removeChangeListener (follower);

    if (follower->horizontalSource == this)
        follower->horizontalSource = nullptr;

    if (follower->verticalSource == this)
        follower->verticalSource = nullptr;
}

void LinkedViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (! followers.isEmpty())
        sendChangeMessage();
}

void LinkedViewport::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* viewport = dynamic_cast<juce::Viewport*> (source);

    if (viewport == nullptr)
        return;

    auto x = getViewPositionX();
    auto y = getViewPositionY();

    // An axis without this source keeps its own coordinate: a vertical follower at (40, 0) whose
    // source is at (10, 90) goes to (40, 90).
    if (source == horizontalSource)
        x = viewport->getViewPositionX();

    if (source == verticalSource)
        y = viewport->getViewPositionY();

    if (x != getViewPositionX() || y != getViewPositionY())
        setViewPosition (x, y);
}
