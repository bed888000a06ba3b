/*
 * Lists the controls of one controller and edits the chosen one, either its hardware settings or,
 * in map mode, its mapping. Change messages from the controller and the manager, and switches of
 * mode, all end in refresh(), which renews the input editor when the controller is another one,
 * points both editors at the selected row's control and has the list update its rows. The list
 * then asks for row components, and each ControlListItem follows its own control for values, learn
 * state and assignment count. The input editor is owned here but shown inside controlEditor, so it
 * must be detached there before it is deleted.
 */
#include "ui/controllers/ControllerEditor.h"

#include "control/ControllerManager.h"
#include "control/KsControl.h"
#include "control/KsController.h"
#include "control/maps/ControlAssignment.h"
#include "control/maps/ControllerMap.h"
#include "resources/Icons.h"
#include "ui/controllers/inputs/ControllerInputEditor.h"
#include "ui/controllers/map/ControllerMapListComp.h"
#include "ui/toolkit/lists/ListRowPainters.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
constexpr int rowHeight = 25;
const juce::Colour modeOnColour { 0xff29aae1 };

// A call-out on the desktop pointing at the button, in front with the focus.
void showInCallOut (std::unique_ptr<juce::Component> content, juce::Component& button)
{
    // A controller may offer no settings editor; then nothing opens.
    if (content == nullptr)
        return;

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), button.getScreenBounds(), nullptr);
    box.toFront (true);
}
} // namespace

//==============================================================================
ControlListItem::ControlListItem (ControllerEditor& editor) : owner (editor)
{
    // Clicks on the row select it in the list; the Learn button keeps its own.
    setInterceptsMouseClicks (false, true);
    learnButton.setColour (juce::TextButton::buttonOnColourId, UiColours::toggleOn);
    learnButton.addListener (this);
    addChildComponent (learnButton);
}

ControlListItem::~ControlListItem()
{
    follow (control.get(), false);
}

// Handles both registrations together, so that a row is never left as a monitor without being a
// change listener or the reverse. Null is accepted because the weak reference is empty once the
// control has been deleted, and there is nothing left to leave.
void ControlListItem::follow (KsControl* c, bool on)
{
    if (c == nullptr)
        return;

    if (on)
    {
        c->addChangeListener (this);
        c->addMonitor (this);
    }
    else
    {
        c->removeChangeListener (this);
        c->removeMonitor (this);
    }
}

void ControlListItem::setControl (KsControl* newControl)
{
    // The Learn button belongs to hardware editing. In map mode paint() draws the "Mapped" badge
    // in its place.
    learnButton.setVisible (! owner.isMapMode());

    // The list passes the same control again whenever it updates its content. This short way
    // renews the count and the learn state but keeps displayValue; a full reset would drop the
    // value bar to zero at every refresh.
    if (newControl == control.get() && newControl != nullptr)
    {
        changeListenerCallback (nullptr);
        return;
    }

    // Leaves the old control while the reference still names it; after the assignment it could no
    // longer be reached.
    follow (control.get(), false);
    control = newControl;
    displayValue = 0.0f;
    numAssignments = 0;

    if (newControl == nullptr)
    {
        repaint();
        return;
    }

    follow (newControl, true);
    // Called directly to read the first state; the source argument is not used.
    changeListenerCallback (nullptr);

    const char* iconName = nullptr;

    switch (newControl->getControlStyle())
    {
        case KsControl::knob: iconName = "HC_Knob"; break;
        case KsControl::fader: iconName = "HC_Fader"; break;
        case KsControl::button: iconName = "HC_Button"; break;
        default: break;
    }

    if (iconName != nullptr)
        icon = Icons::create (iconName);
}

void ControlListItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* c = control.get();

    if (c == nullptr)
        return;

    numAssignments = 0;

    if (auto* m = owner.getManager())
        if (auto* map = m->getActiveMap())
            numAssignments = map->countAssignmentsOfControl (c);

    learnButton.setToggleState (c->isLearning(), juce::dontSendNotification);
    repaint();
}

void ControlListItem::buttonClicked (juce::Button* button)
{
    // The lit state is not set here: changeListenerCallback() takes it from isLearning().
    if (button == &learnButton)
        if (auto* c = control.get())
            c->toggleLearnMode();
}

// Turns an incoming value into the position of the row's bar. An absolute control gives the
// position itself, while a knob in a relative mode sends steps, which are added up in displayValue
// and kept within 0 to 1.
void ControlListItem::controlValueChanged (float value, KsControl* c)
{
    if (c == nullptr)
        return;

    const auto mode = c->getTransform().getRelativeInputMode();

    if (c->getControlStyle() != KsControl::knob || mode <= 0)
    {
        displayValue = value;
    }
    else
    {
        // Back to the 0 to 127 scale in which the relative modes encode direction and size.
        const float step = value * 127.0f;
        auto d = displayValue;

        if (mode == 1)
        {
            // Mode 1 counts down from 128 for steps to the left: 127 lowers the bar by 1/7 of
            // 0.04, about 0.006, and 122 by six times that. Low numbers raise it: 1 by about
            // 0.006, 7 by 0.04. Exactly 121 changes nothing.
            if (step > 121.0f)
                d = juce::jmax (0.0f, d - (128.0f - step) / 7.0f * 0.04f);
            else if (step < 121.0f)
                d = juce::jmin (1.0f, d + step / 7.0f * 0.04f);
        }
        else if (mode == 2)
        {
            // Mode 2 is centred on 64: 65 raises the bar by 1/5 of 0.04, which is 0.008, 63 lowers
            // it by as much, and 64 leaves it alone.
            if (step < 64.0f)
                d = juce::jmax (0.0f, d - (64.0f - step) / 5.0f * 0.04f);
            else if (step > 64.0f)
                d = juce::jmin (1.0f, d + (step - 64.0f) / 5.0f * 0.04f);
        }
        else if (mode == 3)
        {
            // Mode 3 takes the direction from the range: 65 lowers the bar by about 0.006 and 1
            // raises it by as much. Values from 8 to 64 are ignored.
            if (step > 64.0f)
                d = juce::jmax (0.0f, d - (step - 64.0f) / 7.0f * 0.04f);
            else if (step < 8.0f)
                d = juce::jmin (1.0f, d + step / 7.0f * 0.04f);
        }

        displayValue = d;
    }

    repaint();
}

void ControlListItem::resized()
{
    const auto h = getHeight();
    learnButton.setBounds (getWidth() - 2 * h - 2, 1, 2 * h, h - 2);
}

void ControlListItem::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (icon != nullptr)
        icon->drawWithin (g, juce::Rectangle<float> (2.0f, 2.0f, (float) h - 4.0f, (float) h - 4.0f),
                          juce::RectanglePlacement::centred, 1.0f);

    if (displayValue > 0.0f)
    {
        // The bar fills the gap between the icon and the Learn button. In a row 150 wide and 25
        // high it runs from 27 for 71 pixels, up to 98, where resized() puts the button; a value
        // of 0.5 fills 35.5 of them.
        const auto barWidth = w - 3 * h - 4;
        g.setColour (juce::Colours::black);
        g.drawRect (h + 2, h - 4, barWidth, 4, 1);
        g.setColour (UiColours::buttonOn);
        g.fillRect (juce::Rectangle<float> ((float) h + 2.0f, (float) h - 4.0f, (float) barWidth * displayValue, 4.0f));
    }

    if (owner.isMapMode() && numAssignments > 0)
    {
        const juce::Rectangle<float> badge ((float) (w - 2 * h), 2.0f, 2.0f * (float) h, (float) h - 4.0f);
        g.setColour (UiColours::accent);
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (badge, 3.0f, 1.0f);
        g.drawFittedText ("Mapped", badge.toNearestInt(), juce::Justification::centred, 1);
    }
}

//==============================================================================
ControllerEditor::ControllerEditor (ControllerManager* controllerManager, DataModule* dataModule)
    : controlMapEditor (controllerManager), manager (controllerManager), data (dataModule)
{
    // The menu returns at once and calls back later with the item's id, or with 0 when it is
    // dismissed.
    showRowMenu = [] (juce::PopupMenu& menu, std::function<void (int)> chosen) {
        menu.showMenuAsync (juce::PopupMenu::Options(), std::move (chosen));
    };

    settingsButton.setButtonText ("Controller Settings");
    modeButton.setColour (IconButton::backgroundOnColourId, modeOnColour);
    modeButton.setColour (IconButton::backgroundColourId, UiColours::toggleOn);
    ControllerMapsButton.setColour (IconButton::backgroundColourId, UiColours::accent);

    const struct
    {
        IconButton& button;
        const char* icon;
        bool visible;
    } buttons[] = {
        { settingsButton, nullptr, true },        { modeButton, nullptr, true },
        { NewButtonButton, "HC_Button", true },   { NewKnobButton, "HC_Knob", true },
        { NewFaderButton, "HC_Fader", true },     { ControllerMapsButton, nullptr, false },
    };

    for (auto& b : buttons)
    {
        if (b.icon != nullptr)
            if (auto* drawing = Icons::get (b.icon))
                b.button.setImages (drawing, nullptr, nullptr);

        b.button.addListener (this);
        addChildComponent (b.button);
        // The maps button starts hidden; setMapMode() swaps it with the three buttons that add
        // controls.
        b.button.setVisible (b.visible);
    }

    controlList.setModel (this);
    controlList.setRowHeight (rowHeight);
    controlList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (controlList);
    addAndMakeVisible (controlEditor);
    addChildComponent (controlMapEditor);

    setEnabled (false);

    if (auto* m = manager.get())
        m->addChangeListener (this);

    refresh();
}

ControllerEditor::~ControllerEditor()
{
    if (auto* c = controller.get())
        c->removeChangeListener (this);

    if (auto* m = manager.get())
        m->removeChangeListener (this);

    // Detached before it is deleted: controlEditor's destructor still calls an input editor it
    // knows of.
    controlEditor.setInputEditor (nullptr);
    inputEditor.reset();
    // The list calls back into its model, so it is released while this editor is still whole.
    controlList.setModel (nullptr);
}

void ControllerEditor::setController (KsController* newController)
{
    if (auto* previous = controller.get())
        previous->removeChangeListener (this);

    controller = newController;

    if (newController != nullptr)
        newController->addChangeListener (this);

    setEnabled (newController != nullptr);

    if (newController != nullptr)
    {
        // Runs before the editors are pointed at the first control, so that the input editor of
        // the new controller is in place to receive it.
        refresh();
        pointEditorsAt (newController->getControl (0));

        // The selection has to follow, because refresh() points the editors at the selected row: a
        // row left over from the previous controller would take over at the next change message.
        if (newController->getNumControls() > 0)
            controlList.selectRow (0);
        else
            controlList.deselectAllRows();
    }
    else
    {
        pointEditorsAt (nullptr);
        refresh();
    }
}

void ControllerEditor::setMapMode (bool shouldBeMapMode)
{
    mapMode = shouldBeMapMode;

    for (auto* b : { &NewButtonButton, &NewKnobButton, &NewFaderButton })
        b->setVisible (! mapMode);

    controlEditor.setVisible (! mapMode);
    ControllerMapsButton.setVisible (mapMode);
    controlMapEditor.setVisible (mapMode);
    // Comes last because it reads the new mode: it sets the button texts, makes an input editor if
    // map mode had put that off, and has the rows swap Learn buttons and badges.
    refresh();
}

void ControllerEditor::refresh()
{
    modeButton.setToggleState (mapMode, juce::dontSendNotification);
    modeButton.setButtonText (mapMode ? "Edit Hardware" : "Map Controls");

    if (mapMode)
        showActiveMapName();

    auto* c = controller.get();
    setEnabled (c != nullptr);

    if (c == nullptr)
    {
        // Also reached when the controller was deleted elsewhere, since the weak reference is then
        // null. The input editor goes before controlEditor lets go of the control.
        controlMapEditor.setControl (nullptr);
        dropInputEditor();
        controlEditor.setControl (nullptr);
    }
    else if (! mapMode && (inputEditor == nullptr || inputEditorSource.get() != c))
    {
        // An input editor is kept as long as its controller stays the same, so ordinary change
        // messages do not throw it away. Its source is held weakly: a new controller at the
        // address of a deleted one still counts as another.
        dropInputEditor();
        std::unique_ptr<juce::Component> made (c->createInputEditor());

        // Ownership moves to inputEditor only when the cast succeeds. Any other component is
        // deleted with the pointer that holds it, and the next refresh outside map mode tries
        // again.
        if (auto* input = dynamic_cast<ControllerInputEditor*> (made.get()))
        {
            made.release();
            inputEditor.reset (input);
            inputEditorSource = c;
            controlEditor.addAndMakeVisible (*input);
            controlEditor.setInputEditor (input);
            // The new editor follows the control being edited, when it is one
            // of this controller's.
            auto* edited = controlEditor.getControl();
            input->setControl (edited != nullptr && edited->getController() == c ? edited : nullptr);
        }

        resized();
    }

    // The same row can stand for another control after a removal: when row 1 of three goes, the
    // control from row 2 moves up into it, and the editors have to follow. Without a selection
    // they keep what they show.
    const auto selected = controlList.getSelectedRow();

    if (c != nullptr && selected >= 0)
        if (auto* control = c->getControl (selected))
            pointEditorsAt (control);

    // Updating the content renews the row components through refreshComponentForRow(); the repaint
    // also redraws the names behind them.
    controlList.updateContent();
    controlList.repaint();
}

// The order matters: controlEditor keeps a plain pointer to the input editor, so it forgets the
// pointer and loses the child before the object is deleted.
void ControllerEditor::dropInputEditor()
{
    if (inputEditor == nullptr)
        return;

    controlEditor.setInputEditor (nullptr);
    controlEditor.removeChildComponent (inputEditor.get());
    inputEditor.reset();
    inputEditorSource = nullptr;
}

// Both editors are set, including the hidden one, so that a switch of mode shows the same control.
void ControllerEditor::pointEditorsAt (KsControl* control)
{
    controlMapEditor.setControl (control);
    controlEditor.setControl (control);
}

void ControllerEditor::showActiveMapName()
{
    auto* m = manager.get();
    auto* map = m != nullptr ? m->getActiveMap() : nullptr;
    // A map is found only through the manager, so a map that is not null means m is not null
    // either.
    ControllerMapsButton.setButtonText (map != nullptr ? m->getActiveMapName() : juce::String ("No Map Selected"));
}

int ControllerEditor::getNumRows()
{
    auto* c = controller.get();
    return c != nullptr ? c->getNumControls() : 0;
}

void ControllerEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* c = controller.get();

    if (c == nullptr)
        return;

    auto* control = c->getControl (row);
    paintListRow (control != nullptr ? control->getName() : juce::String ("error"), row, g, width, height, selected,
                  {}, {}, rowHeight + 6);
}

juce::Component* ControllerEditor::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* item = dynamic_cast<ControlListItem*> (existing);

    if (item == nullptr)
    {
        // The list gives up ownership of the component it passes in, so one that is not returned
        // for reuse must be deleted here. It may be null, which delete accepts.
        delete existing;
        item = new ControlListItem (*this);
    }

    if (auto* c = controller.get())
        item->setControl (c->getControl (row));

    return item;
}

void ControllerEditor::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    auto* c = controller.get();
    // Held weakly because the menu callback below may run long after this click.
    juce::WeakReference<KsControl> control = c != nullptr ? c->getControl (row) : nullptr;

    if (control == nullptr)
        return;

    pointEditorsAt (control.get());

    // A right click outside map mode just points the editors at the control.
    if (! (event.mods.isRightButtonDown() && mapMode))
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Clear Mapping");
    juce::WeakReference<ControllerManager> m = manager;

    // Captures weak references and not this editor: the editor, the manager or the control may be
    // gone when the user chooses.
    showRowMenu (menu, [m, control] (int chosen) {
        if (chosen != 1 || m == nullptr || control == nullptr)
            return;

        // Looked up at the time of the choice, so the mapping is cleared in the map that is active
        // then.
        if (auto* map = m->getActiveMap())
        {
            map->removeAssignmentsOfControlNotifying (control);
            m->markProjectChanged();
        }
    });
}

void ControllerEditor::buttonClicked (juce::Button* button)
{
    auto* c = controller.get();

    // No button does anything without a controller, not even the one for the maps.
    if (c == nullptr)
        return;

    const struct
    {
        juce::Button* button;
        int style;
    } adders[] = { { &NewButtonButton, KsControl::button }, { &NewKnobButton, KsControl::knob }, { &NewFaderButton, KsControl::fader } };

    for (auto& a : adders)
    {
        if (button == a.button)
        {
            // The list is not touched here; its rows are updated in refresh(), which a change
            // message from the controller runs.
            c->createControl (a.style);
            markProjectChanged();
            return;
        }
    }

    if (button == &modeButton)
        setMapMode (! mapMode);
    else if (button == &settingsButton)
        showInCallOut (std::unique_ptr<juce::Component> (c->createSettingsEditor()), settingsButton);
    else if (button == &ControllerMapsButton && manager != nullptr)
        showInCallOut (std::make_unique<ControllerMapListComp> (manager.get()), ControllerMapsButton);
}

void ControllerEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The manager may have switched to another map, so the name is renewed outside map mode too,
    // where refresh() leaves it alone.
    if (source == manager.get())
        showActiveMapName();

    refresh();
}

void ControllerEditor::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::windowBackground.brighter (0.1f));
}

void ControllerEditor::resized()
{
    settingsButton.setBounds (0, 0, 96, 32);
    modeButton.setBounds (settingsButton.getRight() + 2, 0, 96, 32);
    NewButtonButton.setBounds (modeButton.getRight() + 4, 0, 64, 32);
    NewKnobButton.setBounds (NewButtonButton.getRight(), 0, 64, 32);
    NewFaderButton.setBounds (NewKnobButton.getRight(), 0, 64, 32);
    // Shares its place with the buttons that add controls: both start at 198, and setMapMode()
    // shows one or the other.
    ControllerMapsButton.setBounds (modeButton.getRight() + 4, 0, 96, 32);

    auto area = getLocalBounds().withTrimmedTop (32);
    // A quarter of the whole width: at 800 the list gets 200, and both editors lie over each other
    // in the remaining 600.
    controlList.setBounds (area.removeFromLeft (juce::roundToInt (getWidth() * 0.25)));
    controlEditor.setBounds (area);
    controlMapEditor.setBounds (area);
}

void ControllerEditor::markProjectChanged()
{
    if (auto* m = manager.get())
        m->markProjectChanged();
}
