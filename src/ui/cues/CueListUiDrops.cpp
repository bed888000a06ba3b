#include "ui/cues/CueListUi.h"

namespace
{
// Where a drop into an open group lands: a frame around the group's row and
// the insert marker, in the tree's drop colour, at the row the new cue takes.
class GroupDropMarker : public juce::Component
{
public:
    GroupDropMarker()
    {
        setAlwaysOnTop (true);
        setInterceptsMouseClicks (false, false);
    }

    // All three in the tree's coordinates.
    void show (juce::Rectangle<int> groupRow, juce::Point<int> insertAt, int right)
    {
        const auto area = groupRow.getUnion ({ insertAt.x - markerSize / 2, insertAt.y - markerSize / 2, 1, markerSize })
                              .withRight (right);
        row = groupRow - area.getPosition();
        marker = insertAt - area.getPosition();
        setBounds (area);
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (findColour (juce::TreeView::dragAndDropIndicatorColourId, true));
        g.drawRoundedRectangle (row.toFloat().reduced (1.0f), 3.0f, 2.0f);

        // The framework's own marker: a ring at the indent and a line on.
        const auto size = (float) markerSize;
        const auto left = (float) (marker.x - markerSize / 2), top = (float) (marker.y - markerSize / 2);
        juce::Path p;
        p.addEllipse (left + 2.0f, top + 2.0f, size - 4.0f, size - 4.0f);
        p.startNewSubPath (left + size - 2.0f, (float) marker.y);
        p.lineTo ((float) getWidth(), (float) marker.y);
        g.strokePath (p, juce::PathStrokeType (2.0f));
    }

private:
    static constexpr int markerSize = 12;
    juce::Rectangle<int> row;
    juce::Point<int> marker;
};
} // namespace

CueListUiItem* CueListUi::findOpenGroupBodyAt (juce::Point<int> point, const std::function<bool (CueListUiItem&)>& takes) const
{
    auto* item = dynamic_cast<CueListUiItem*> (getItemAt (point.y));

    if (item == nullptr || ! item->isOpen() || item->getNumSubItems() == 0)
        return nullptr;

    // The body is the row's middle half, as the framework has it for a closed
    // group; the quarters above and below stay the gaps beside the row.
    const auto row = item->getItemPosition (true).withHeight (item->getItemHeight());

    if (point.y <= row.getY() + row.getHeight() / 4 || point.y >= row.getBottom() - row.getHeight() / 4)
        return nullptr;

    return takes (*item) ? item : nullptr;
}

void CueListUi::showGroupDropMarker (CueListUiItem& group, bool appends)
{
    if (groupDropMarker == nullptr)
    {
        groupDropMarker = std::make_unique<GroupDropMarker>();
        addAndMakeVisible (*groupDropMarker);
    }

    // Appended, the new cue stands below everything the open group shows.
    const auto block = group.getItemPosition (true);
    const auto row = block.withHeight (group.getItemHeight());
    const juce::Point<int> insertAt (row.getX() + getIndentSize(), appends ? block.getBottom() : row.getBottom());
    static_cast<GroupDropMarker&> (*groupDropMarker).show (row, insertAt, getViewport()->getViewWidth());
}

void CueListUi::hideGroupDropMarker()
{
    groupDropMarker.reset();
}

void CueListUi::itemDragMove (const SourceDetails& details)
{
    const auto takes = [&details] (CueListUiItem& item) { return item.isInterestedInDragSource (details); };

    if (findOpenGroupBodyAt (details.localPosition, takes) == nullptr)
    {
        hideGroupDropMarker();
        juce::TreeView::itemDragMove (details);
        return;
    }

    juce::TreeView::itemDragExit (details);
    getViewport()->autoScroll (details.localPosition.x, details.localPosition.y, 20, 10);
    beginDragAutoRepeat (100);

    // Found again: the scroll may have moved another row under the pointer.
    if (auto* group = findOpenGroupBodyAt (details.localPosition, takes))
        showGroupDropMarker (*group, group->placeOfDrop (0, details.localPosition) > 0);
    else
        hideGroupDropMarker();
}

void CueListUi::itemDragExit (const SourceDetails& details)
{
    hideGroupDropMarker();
    juce::TreeView::itemDragExit (details);
}

void CueListUi::itemDropped (const SourceDetails& details)
{
    hideGroupDropMarker();

    if (auto* group = findOpenGroupBodyAt (details.localPosition, [&details] (CueListUiItem& item) { return item.isInterestedInDragSource (details); }))
    {
        juce::TreeView::itemDragExit (details);
        group->itemDropped (details, 0);
        return;
    }

    juce::TreeView::itemDropped (details);
}

void CueListUi::fileDragMove (const juce::StringArray& files, int x, int y)
{
    const auto takes = [&files] (CueListUiItem& item) { return item.isInterestedInFileDrag (files); };

    if (findOpenGroupBodyAt ({ x, y }, takes) == nullptr)
    {
        hideGroupDropMarker();
        juce::TreeView::fileDragMove (files, x, y);
        return;
    }

    juce::TreeView::fileDragExit (files);
    getViewport()->autoScroll (x, y, 20, 10);
    beginDragAutoRepeat (100);

    // Files go first into a group, open or closed.
    if (auto* group = findOpenGroupBodyAt ({ x, y }, takes))
        showGroupDropMarker (*group, false);
    else
        hideGroupDropMarker();
}

void CueListUi::fileDragExit (const juce::StringArray& files)
{
    hideGroupDropMarker();
    juce::TreeView::fileDragExit (files);
}

void CueListUi::filesDropped (const juce::StringArray& files, int x, int y)
{
    hideGroupDropMarker();

    if (auto* group = findOpenGroupBodyAt ({ x, y }, [&files] (CueListUiItem& item) { return item.isInterestedInFileDrag (files); }))
    {
        juce::TreeView::fileDragExit (files);
        group->filesDropped (files, 0);
        return;
    }

    juce::TreeView::filesDropped (files, x, y);
}
