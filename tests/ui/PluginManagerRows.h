#pragma once

#include "support/UiTestHarness.h"
#include "ui/plugins/PluginManagerComp.h"

// How many of the window's rows with that status are drawn in that colour on
// a screenshot (more than a few pixels of it in the row), out of how many
// such rows the table holds.
struct RowsInColour
{
    int drawn = 0;
    int total = 0;
};

inline RowsInColour rowsDrawnIn (const juce::Image& screen, PluginManagerComp& window, const juce::String& status,
                                 juce::Colour colour)
{
    RowsInColour result;
    auto& table = window.getTable();

    for (int row = 0; row < window.getRows().getNumChildren(); ++row)
    {
        if (window.getRows().getChild (row)["status"].toString() != status)
            continue;

        ++result.total;
        const auto area = table.localAreaToGlobal (table.getRowPosition (row, true));
        int coloured = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            coloured += ui::countInRow (screen, y, area.getX(), area.getRight(), colour, 8);

        result.drawn += coloured > 20 ? 1 : 0;
    }

    return result;
}
