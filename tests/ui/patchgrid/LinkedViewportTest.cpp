/*
 * Links viewports so that one takes over another's scroll position, and checks where they end up
 * and how often each one moved. A link is made in two halves: the source gets a follower, and the
 * follower gets a source for each axis it copies. Positions pass on only while the message loop
 * runs, so each test scrolls, lets messages pass and then compares.
 */
#include "ui/routing/patchgrid/LinkedViewport.h"

#include <gtest/gtest.h>

namespace
{
void passMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

// Viewports of 100 x 100 over contents of 1000 x 1000, counting how often
// each one's visible area moved.
struct CountingViewport : public LinkedViewport
{
    // The content is a member, so the viewport must not delete it, hence the false. The counter is
    // reset last because the set-up itself can move the visible area.
    CountingViewport()
    {
        content.setSize (1000, 1000);
        setViewedComponent (&content, false);
        setSize (100, 100);
        moves = 0;
    }

    void visibleAreaChanged (const juce::Rectangle<int>& area) override
    {
        ++moves;
        LinkedViewport::visibleAreaChanged (area);
    }

    juce::Component content;
    int moves = 0;
};
} // namespace

TEST (LinkedViewport, AFollowerCopiesOnlyTheAxesItFollows)
{
    CountingViewport source, vertical, horizontal, both;
    source.addFollower (&vertical);
    vertical.setVerticalSource (&source);
    source.addFollower (&horizontal);
    horizontal.setHorizontalSource (&source);
    source.addFollower (&both);
    both.setHorizontalSource (&source);
    both.setVerticalSource (&source);
    source.addFollower (&both);  // no duplicate
    source.addFollower (nullptr);

    source.setViewPosition (120, 340);
    EXPECT_EQ (vertical.getViewPosition(), juce::Point<int> (0, 0)) << "before the message loop passed";
    passMessages();

    EXPECT_EQ (vertical.getViewPosition(), juce::Point<int> (0, 340));
    EXPECT_EQ (horizontal.getViewPosition(), juce::Point<int> (120, 0));
    EXPECT_EQ (both.getViewPosition(), juce::Point<int> (120, 340));
    // Both axes arrive in one step; copying them one after the other would count 2.
    EXPECT_EQ (both.moves, 1);
}

TEST (LinkedViewport, MutualFollowersSettleAfterOneMoveEach)
{
    CountingViewport a, b;
    a.addFollower (&b);
    b.setVerticalSource (&a);
    b.addFollower (&a);
    a.setVerticalSource (&b);

    a.setViewPosition (0, 200);
    // Five rounds give an echo time to show. B moves to 200 and reports back, but A already stands
    // there, so neither count goes past 1.
    for (int i = 0; i < 5; ++i)
        passMessages();

    EXPECT_EQ (b.getViewPositionY(), 200);
    EXPECT_EQ (a.moves, 1);
    EXPECT_EQ (b.moves, 1);

    // And the other way round.
    b.setViewPosition (0, 50);
    for (int i = 0; i < 5; ++i)
        passMessages();

    EXPECT_EQ (a.getViewPositionY(), 50);
    EXPECT_EQ (a.moves, 2);
    EXPECT_EQ (b.moves, 2);
}

TEST (LinkedViewport, ARemovedFollowerNoLongerMoves)
{
    CountingViewport source, follower;
    source.addFollower (&follower);
    follower.setVerticalSource (&source);
    source.removeFollower (&follower);
    EXPECT_EQ (follower.getVerticalSource(), nullptr);

    source.setViewPosition (0, 300);
    passMessages();
    EXPECT_EQ (follower.getViewPositionY(), 0);
}
