#pragma once

#include "ui/routing/wire/GraphView.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

// The main view of the wire view mode: the graph view in a scrolling
// viewport, and two zoom buttons above it bound to the main component's
// "Zoom In Wire View" and "Zoom Out Wire View" commands. The viewport scrolls
// a plain container that the graph view keeps at its zoomed size.
// Message thread only.
class WireView : public juce::Component
{
public:
    explicit WireView (DataModule&);
    ~WireView() override;

    void zoomIn() { graphView->zoomIn(); }
    void zoomOut() { graphView->zoomOut(); }

    GraphView& getGraphView() noexcept { return *graphView; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContainer() noexcept { return *container; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::Component> container;
    juce::Viewport viewport;
    DataModule& dataModule;
    std::unique_ptr<GraphView> graphView;
    std::unique_ptr<IconButton> zoomInButton, zoomOutButton;

    JUCE_DECLARE_NON_COPYABLE (WireView)
};
