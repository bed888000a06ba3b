/*
 * Lets the user choose, parameter by parameter, what a snapshot cue recalls, with one list row per
 * parameter of the cue's plug-in. refresh() looks up the cue, then its plug-in and snapshot by id,
 * and the row count and row texts build on what it found. Clicks and the two buttons write to the
 * cue's filter, mark the project changed and repaint. Plug-in and snapshot are held by weak
 * reference, since either may go between two refreshes.
 */
#include "ui/cues/pages/snapshots/PluginSnapshotFilterEditor.h"

#include "cues/processors/SnapshotCues.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "project/DataModule.h"
#include "ui/cues/pages/CuePageLooks.h"
#include "ui/toolkit/lists/ListRowPainters.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// The legend squares beside the labels; the pink one a shade off the rows'.
const juce::Colour dontRecallLegend { 0xffff005c };
const juce::Colour recallLegend { 0xff86ed56 };

void setUpButton (juce::Component& page, juce::Button::Listener& listener, juce::TextButton& button,
                  const juce::String& text, const juce::String& tooltip)
{
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.addListener (&listener);
    page.addAndMakeVisible (button);
}
} // namespace

PluginSnapshotFilterEditor::PluginSnapshotFilterEditor (Cue* pluginCue, DataModule* data)
    : CueEditorContentBase (pluginCue, data)
{
    setUpCuePageLabel (*this, titleLabel, TRANS ("Snapshot Filter"), { 0, 0, 112, 24 });
    setUpCuePageLabel (*this, dontRecallLabel, TRANS ("Don't Recall"), { 128, 0, 112, 24 });
    setUpCuePageLabel (*this, recallLabel, TRANS ("Recall"), { 240, 0, 112, 24 });
    setUpButton (*this, *this, btnClear, TRANS ("Clear"), TRANS ("Clear the filter"));
    setUpButton (*this, *this, btnAll, TRANS ("Filter All"), TRANS ("Filter All Parameters"));
    // The model must be in place before refresh(), whose updateContent() asks it for the rows.
    filterList.setModel (this);
    addAndMakeVisible (filterList);

    setSize (600, 400);
    refresh();
}

PluginSnapshotFilterEditor::~PluginSnapshotFilterEditor()
{
    snapshotListWatch.stop();
    btnClear.removeListener (this);
    btnAll.removeListener (this);
    // The list box is a member and outlives this body: without a model it cannot ask a
    // half-destroyed page for rows.
    filterList.setModel (nullptr);
}

void PluginSnapshotFilterEditor::refresh()
{
    snapshotCue = getCueAs<PluginSnapshotCue>();
    // Cleared first, so that a failed lookup leaves an empty list instead of the previous
    // plug-in's rows.
    plugin = nullptr;
    snapshot = nullptr;

    if (snapshotCue != nullptr)
        if (auto* plugins = dataModule != nullptr ? dataModule->getPluginManager() : nullptr)
            plugin = plugins->getPluginById (snapshotCue->getPluginId());

    if (auto* found = plugin.get())
        snapshot = found->getSnapshotList().getSnapshotById (snapshotCue->getSnapshotId());

    // A snapshot deleted in the panel empties the list at once.
    snapshotListWatch.watch (plugin.get());

    // updateContent() takes in a new row count; the repaint is for rows whose name or colour
    // changed while the count stayed the same.
    filterList.updateContent();
    filterList.repaint();
}

int PluginSnapshotFilterEditor::getNumRows()
{
    auto* target = plugin.get();
    return target != nullptr && snapshot != nullptr ? target->getParameterList().size() : 0;
}

juce::String PluginSnapshotFilterEditor::getRowText (int row)
{
    auto* target = plugin.get();

    if (target == nullptr || snapshot == nullptr)
        return {};

    const auto parameters = target->getParameterList();
    auto* parameter = juce::isPositiveAndBelow (row, parameters.size()) ? parameters[row] : nullptr;
    return parameter != nullptr ? parameter->getName (maxNameLength) : juce::String();
}

void PluginSnapshotFilterEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The plug-in or the snapshot may have gone since the last refresh.
    auto* cueNow = getCueAs<PluginSnapshotCue>();

    if (cueNow == nullptr || ! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    // The row number is also the parameter's index in the cue's filter, so the rows must keep the
    // order of the plug-in's parameter list.
    const auto background = cueNow->isParameterFiltered (row) ? UiColours::attention : UiColours::toggleOn;
    paintListRow (getRowText (row), row, g, width, height, selected, background, UiColours::black, 3);
}

void PluginSnapshotFilterEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // Looked up anew, so that the click acts on the cue as it is now and not on a pointer kept
    // since the last refresh.
    snapshotCue = getCueAs<PluginSnapshotCue>();

    if (snapshotCue == nullptr || ! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    snapshotCue->setParameterFiltered (row, ! snapshotCue->isParameterFiltered (row));
    markProjectChanged();

    // The colours carry the state: a selection over them would hide it.
    filterList.deselectAllRows();
    filterList.repaintRow (row);
}

void PluginSnapshotFilterEditor::buttonClicked (juce::Button* button)
{
    snapshotCue = getCueAs<PluginSnapshotCue>();

    if (snapshotCue == nullptr)
        return;

    if (button == &btnClear)
    {
        snapshotCue->clearParameterFilter();
    }
    else if (button == &btnAll)
    {
        // A cue read from a project holds only its snapshot's id until it
        // runs: the snapshot this page found by that id tells how many
        // parameters there are to leave out.
        if (auto* stored = snapshot.get())
        {
            // The count comes from the snapshot, not from the rows: with 12 stored parameters,
            // indices 0 to 11 are set.
            for (int i = 0; i < stored->getNumParameters(); ++i)
                snapshotCue->setParameterFiltered (i, true);
        }
        else
        {
            snapshotCue->filterAllParameters();
        }
    }
    else
    {
        // Some other button changed nothing, so the project must not be marked as changed.
        return;
    }

    markProjectChanged();
    filterList.repaint();
}

void PluginSnapshotFilterEditor::paint (juce::Graphics& g)
{
    fillCuePageGround (g);
    g.setColour (dontRecallLegend);
    // The squares fit the constructor's label positions: this one ends at 126, just before the
    // label at 128, and the next ends at 240, where its label starts.
    g.fillRect (114, 6, 12, 12);
    g.setColour (recallLegend);
    g.fillRect (228, 6, 12, 12);
}

void PluginSnapshotFilterEditor::resized()
{
    // At a width of 600, "Clear" spans 418 to 504 and "Filter All" 511 to 597.
    btnClear.setBounds (getWidth() - 182, 0, 86, 24);
    btnAll.setBounds (getWidth() - 89, 0, 86, 24);
    filterList.setBounds (0, 24, getWidth(), getHeight() - 25);
}
