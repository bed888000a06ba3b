#pragma once

#include "ui/toolkit/GridLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Plug-ins as tiles: one cell per plug-in with its picture (or a tinted tile
// with the first letters of its name), its name and a badge of its format.
// The pictures come from the plug-in manager's image files and are read one
// per timer tick, so a grid of many plug-ins opens at once and fills in.
// A click on a cell remembers that plug-in and tells the listeners.
// Message thread.
class PluginGrid : public GridLayout,
                   public juce::ChangeBroadcaster,
                   public juce::Timer
{
public:
    class PluginGridCell;

    PluginGrid();
    ~PluginGrid() override;

    // A cell for the plug-in, in the next free place; restarts the picture pass.
    void addPlugin (const juce::PluginDescription&);
    void startThumbnailLoading();
    void clearPlugins();

    int getNumCells() const noexcept { return getNumChildComponents(); }
    PluginGridCell* getCell (int index) const;

    // The plug-in of the cell clicked last. The copy stays until the next
    // click on a cell or the grid goes; a click on the background only drops
    // the choice.
    void clearChoice() noexcept { hasChoice = false; }
    bool hasChosenPlugin() const noexcept { return hasChoice; }
    const juce::PluginDescription* getChosenPlugin() const noexcept { return chosen.get(); }

    // One picture per call, in cell order; stops after the last cell.
    void timerCallback() override;
    static constexpr int thumbnailIntervalMs = 50;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int nextThumbnail = 0;
    std::unique_ptr<juce::PluginDescription> chosen;
    bool hasChoice = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGrid)
};

// One plug-in's tile.
class PluginGrid::PluginGridCell : public juce::Component
{
public:
    explicit PluginGridCell (const juce::PluginDescription&);
    ~PluginGridCell() override;

    const juce::PluginDescription& getDescription() const noexcept { return description; }
    const juce::String& getAbbreviation() const noexcept { return abbreviation; }
    juce::Colour getTint() const noexcept { return tint; }
    const juce::Image& getThumbnail() const noexcept { return thumbnail; }
    juce::Drawable* getFormatBadge() const noexcept { return badge.get(); }

    // Looks for the plug-in's picture while the cell has none.
    void loadThumbnail();

    // The places a picture of the plug-in may be, in the order they are tried,
    // all inside "Thumbnails/" of the settings folder.
    static juce::Array<juce::File> getThumbnailFiles (const juce::PluginDescription&);

    // The tint a tile without a picture gets under a look: the same plug-in
    // always gets the same one.
    static juce::Colour tintFor (const juce::String& abbreviation, juce::LookAndFeel&);
    static juce::String abbreviate (const juce::String& descriptiveName);
    static constexpr juce::uint32 defaultTint = 0xffffaa62;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    const juce::PluginDescription description;
    const juce::String abbreviation;
    juce::Colour tint;
    std::unique_ptr<juce::Drawable> badge;
    juce::Image thumbnail;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGridCell)
};
