#pragma once

#include "engine/graph/PatchContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class PatchGridLabelArea;

// The matrix: a cell per pair of a source channel (a row of the row label
// area) and a destination channel (a column of the column label area); a
// filled cell is a live audio connection. A click toggles the cell; a drag
// toggles a run of cells down the diagonal from the pressed one, so that
// consecutive sources are patched to consecutive destinations in one
// gesture. Every change goes through the router, which may refuse it.
//
// It paints only its own copy of the routing, taken from the router at
// construction and again on each of the router's change messages, and it
// sends a change message whenever the hover cell moves, for the label areas.
//
// Message thread only.
class PatchGridXpointArea : public juce::Component,
                            public juce::ChangeBroadcaster,
                            public juce::ChangeListener,
                            public juce::ComponentListener
{
public:
    PatchGridXpointArea (DataModule&, PatchGridLabelArea& rowArea, PatchGridLabelArea& columnArea);
    ~PatchGridXpointArea() override;

    // (column, row); (-1, -1) while the pointer is not over the area.
    juce::Point<int> getHoverCell() const noexcept { return hoverCell; }

    const PatchContainer& getCapturedRouting() const noexcept { return captured; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // From the router: the routing changed.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // From either label area: the matrix takes the columns' width and the
    // rows' height.
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    // The fill of a cell a drag is about to toggle: the connection colour
    // lightened halfway to white.
    static juce::Colour previewColour();

private:
    void captureRouting();
    void toggleCell (int column, int row);
    void setHoverCell (juce::Point<int>);

    DataModule& dataModule;
    PatchGridLabelArea& rowArea;    // not owned
    PatchGridLabelArea& columnArea; // not owned
    PatchContainer captured;

    juce::Point<int> hoverCell { -1, -1 };
    juce::Point<int> dragStart { -1, -1 };
    juce::Point<int> dragEnd { -1, -1 }; // column -1: no drag pending
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE (PatchGridXpointArea)
};
