/*
 * Checks list parts that share the mouse with what surrounds them: a label that passes its clicks
 * on, a label that is edited on a double click, and a list row that can be dragged. Recording
 * components and a recording model log what reaches them. Apart from the painting test, real
 * pointer input goes to a shown window, so each step sends input and then pumps messages until its
 * effect appears.
 */
#include "support/UiTestHarness.h"
#include "ui/toolkit/lists/DraggableListBoxItem.h"
#include "ui/toolkit/PassMouseLabel.h"
#include "ui/toolkit/TableEditLabel.h"
#include "ui/toolkit/looks/UiColours.h"

using ui::pixelIs;

namespace
{
    // Records the presses and releases that reach it, in its own coordinates.
    struct MouseRecorder : public juce::Component
    {
        // The position is relative to the component that gets the event, so the log also shows
        // whether a passed-on event was translated properly.
        void mouseDown (const juce::MouseEvent& e) override { events.add ("down " + e.getPosition().toString()); }
        void mouseUp (const juce::MouseEvent& e) override { events.add ("up " + e.getPosition().toString()); }
        juce::StringArray events;
    };
}

// A label covering most of a clickable row must leave the clicks to the row.
TEST (PassMouseLabel, PassesRealClicksToItsGrandparentOrParent)
{
    KS_REQUIRE_DISPLAY();

    MouseRecorder row, holder;
    row.setSize (200, 60);
    row.addAndMakeVisible (holder);
    holder.setBounds (20, 10, 150, 40);
    PassMouseLabel label ("name", "Grand Piano");
    holder.addAndMakeVisible (label);
    label.setBounds (5, 5, 100, 20);

    ui::TestWindow shown (row);
    const auto origin = label.getScreenPosition();

    ui::clickAt (origin.x + 10, origin.y + 7);
    EXPECT_TRUE (ui::pumpUntil ([&] { return row.events.size() == 2; }));
    // The label's corner in `row` is 20 + 5 = 25 across and 10 + 5 = 15 down, so a click 10, 7
    // further in arrives as 35, 22.
    EXPECT_EQ (row.events, juce::StringArray ({ "down 35, 22", "up 35, 22" }));
    EXPECT_TRUE (holder.events.isEmpty());

    label.passToParent();
    ui::clickAt (origin.x + 10, origin.y + 7);
    EXPECT_TRUE (ui::pumpUntil ([&] { return holder.events.size() == 2; }));
    // In `holder` the label starts at (5, 5), so the same click is 15, 12.
    EXPECT_EQ (holder.events, juce::StringArray ({ "down 15, 12", "up 15, 12" }));
    // These are still the two events of the first click; the row hears nothing of the second.
    EXPECT_EQ (row.events.size(), 2);
}

// A single click selects the table row (the parent gets the press); only a
// double click opens the editor, and leaving it keeps the text.
TEST (tableEditLabel, EditsOnARealDoubleClickOnly)
{
    KS_REQUIRE_DISPLAY();

    MouseRecorder cell;
    cell.setSize (200, 40);
    tableEditLabel label;
    cell.addAndMakeVisible (label);
    label.setBounds (10, 10, 120, 20);
    label.setText ("Chorus", juce::dontSendNotification);
    EXPECT_EQ (label.getFont().getHeight(), 13.0f);

    ui::TestWindow shown (cell);
    const auto centre = ui::screenCentreOf (label);

    ui::clickAt (centre.x, centre.y);
    EXPECT_TRUE (ui::pumpUntil ([&] { return cell.events.size() == 1; }));
    // Gives an editor time to open if a single click were to open one; an immediate check could
    // miss it.
    ui::pumpMessages (300);
    // The label's centre is (60, 10) in its own space, and its corner at (10, 10) makes that 70,
    // 20 in the cell.
    EXPECT_EQ (cell.events[0], juce::String ("down 70, 20"));
    EXPECT_FALSE (label.isBeingEdited());

    ui::pumpMessages (600);   // let the first click age out of the double-click time
    ui::clickAt (centre.x, centre.y, 1, 2);
    // Stops the test on failure, as the checks below need an editor.
    ASSERT_TRUE (ui::pumpUntil ([&] { return label.isBeingEdited(); }));

    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // White text on the grey editing background, black where highlighted white.
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), UiColours::white);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), UiColours::white);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightedTextColourId), UiColours::black);
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xff808080));

    editor->setText ("Verse");
    // Losing the focus ends the edit and keeps the typed text. The label owns the editor and
    // removes it then, so the pointer must not be used after this.
    shown.window.grabKeyboardFocus();   // focus leaves the editor
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! label.isBeingEdited(); }));
    EXPECT_EQ (label.getText(), juce::String ("Verse"));
}

namespace
{
    struct SnapshotRow : public DraggableListBoxItem
    {
        using DraggableListBoxItem::DraggableListBoxItem;
        juce::String getItemText() override { return "Snapshot " + juce::String (getRow()); }
        juce::var getDragDescription() override { return "PluginSnapshotListItem"; }
    };

    // A list of draggable rows, as the snapshot panel builds it.
    struct SnapshotList : public juce::ListBoxModel
    {
        int getNumRows() override { return 5; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}

        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override
        {
            // Null both when the list has no component yet and when it offers one of another type.
            // The model has to return or delete what it is given, and deleting null does nothing.
            // The list owns whatever is returned.
            auto* item = dynamic_cast<SnapshotRow*> (existing);

            if (item == nullptr)
            {
                delete existing;
                item = new SnapshotRow (list);
            }

            // The list reuses components for other rows, so row and selection are set on each
            // call, not only for a new item.
            item->setRow (row);
            item->setSelected (selected);
            return item;
        }

        void listBoxItemClicked (int row, const juce::MouseEvent&) override { calls.add ("clicked " + juce::String (row)); }
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override { calls.add ("double " + juce::String (row)); }

        juce::ListBox list { "snapshots", this };
        juce::StringArray calls;
    };
}

TEST (DraggableListBoxItem, PaintsActiveBeforeHighlighted)
{
    juce::ListBox owner;
    SnapshotRow item (owner);
    item.setSize (120, 20);

    struct Case
    {
        bool active, highlighted, selected;
        juce::Colour expected;
    };

    // Active wins over highlighted, and selection is laid over the active colour at about half
    // strength.
    const Case table[] = {
        { false, false, false, juce::Colour() },
        { false, true, false, UiColours::buttonOn },
        { true, false, false, UiColours::attention },
        { true, true, false, UiColours::attention },
        { true, true, true, UiColours::attention.overlaidWith (UiColours::selection.withAlpha ((juce::uint8) 0x80)) },
    };

    for (const auto& c : table)
    {
        // One item serves all the cases, so each flag is set every time or the previous case's
        // state would remain.
        item.setActive (c.active);
        item.setHighlighted (c.highlighted);
        item.setSelected (c.selected);
        const auto image = ui::paintComponent (item);
        EXPECT_TRUE (pixelIs (image, 118, 2, c.expected)) << c.active << c.highlighted << c.selected;

        // The text reads on every background a row gets.
        if (! c.expected.isTransparent())
            EXPECT_GE (ui::strongestContrast (image, { 3, 0, 80, 20 }, c.expected), 4.5) << c.active << c.highlighted << c.selected;
    }
}

TEST (DraggableListBoxItem, RealClicksSelectAndReachTheModelAndADragCarriesItsDescription)
{
    KS_REQUIRE_DISPLAY();

    SnapshotList model;
    model.list.setRowHeight (20);
    // Five rows of 20 fill the height exactly, so row 2 is on show and has a component to return.
    model.list.setSize (200, 100);
    ui::TestWindow shown (model.list);

    // Selecting a row refreshes it, but the model returns the component it was given, so this
    // pointer stays good through the clicks and the drag.
    auto* row2 = dynamic_cast<SnapshotRow*> (model.list.getComponentForRowNumber (2));
    ASSERT_NE (row2, nullptr);
    const auto centre = ui::screenCentreOf (*row2);

    ui::clickAt (centre.x, centre.y);
    EXPECT_TRUE (ui::pumpUntil ([&] { return model.list.getSelectedRow() == 2; }));
    EXPECT_EQ (model.calls, juce::StringArray ({ "clicked 2" }));

    ui::clickAt (centre.x, centre.y, 1, 2);
    // Looks only for this entry, because the clicks that make up the double click can be logged
    // too.
    EXPECT_TRUE (ui::pumpUntil ([&] { return model.calls.contains ("double 2"); }));

    juce::var description;
    ui::runTool ({ "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y), "mousedown", "1" });
    ui::pumpMessages (100);
    // 25 down from the centre of a row 20 high is outside the row, far enough to count as a drag.
    ui::runTool ({ "xdotool", "mousemove", "--sync", juce::String (centre.x + 30), juce::String (centre.y + 25) });
    EXPECT_TRUE (ui::pumpUntil ([&] { return row2->isDragAndDropActive(); }));
    // Read while the drag is active, as there is no current description once it has ended.
    description = row2->getCurrentDragDescription();
    ui::runTool ({ "xdotool", "mouseup", "1" });
    // Lets the drag finish before the window and the list are destroyed.
    ui::pumpUntil ([&] { return ! row2->isDragAndDropActive(); });

    EXPECT_EQ (description.toString(), juce::String ("PluginSnapshotListItem"));
}
