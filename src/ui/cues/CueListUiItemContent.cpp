/*
 * Lays out and paints the inside of a row, and opens the time editors from its buttons. Nearly
 * everything is read from the cue at paint time; the type icon and the set of buttons are settled
 * when the component is made. Each paint stores the run look it is about to draw in the item, and
 * showsStaleRunLook compares that with the cue's present look to tell whether a repaint is due.
 * For this to work, getRunLook has to follow the same conditions as paint.
 */
#include "ui/cues/CueListUiItem.h"

#include "cues/Cue.h"
#include "cues/CueTrigger.h"
#include "cues/lists/CueList.h"
#include "resources/Icons.h"
#include "ui/cues/CueListToolbar.h"
#include "ui/cues/CueTimeEditors.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
std::unique_ptr<juce::Drawable> makeTriggerIcon (const juce::String& name)
{
    auto icon = Icons::create (name);

    // Drawn in pure black so that this one colour turns them green.
    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, UiColours::toggleOn);

    return icon;
}

void drawIconWithin (juce::Graphics& g, juce::Drawable* icon, juce::Rectangle<float> area)
{
    if (icon != nullptr)
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}
} // namespace

using CueContent = CueListUiItem::CueListUiItemContent;

CueContent::CueListUiItemContent (juce::WeakReference<CueListUiItem> rowItem)
    : item (rowItem)
{
    auto* cue = getCue();

    // The icon is chosen once, for the cue the row has now; a later paint does not look it up
    // again.
    if (cue != nullptr)
        typeIcon = getCueTypeIcon (cue->getTypeId());

    setInterceptsMouseClicks (false, true);
    setOpaque (false);

    closedGroupIcon = Icons::create ("cue-group-closed");
    openGroupIcon = Icons::create ("cue-group-open");
    midiTriggerIcon = makeTriggerIcon ("cue-trigger-midi");
    oscTriggerIcon = makeTriggerIcon ("cue-trigger-osc");

    if (cue == nullptr)
        return;

    // A button that is not made here stays null, which resized has to allow for.
    if (cue->hasFadeTime())
        fadeButton = makeTimeButton ("fadeButton", TRANS ("Change Fade Time"), "cue-fade");

    if (! cue->isGroup())
    {
        postWaitButton = makeTimeButton ("postWaitButton",
                                         TRANS ("Change Post Wait Time\nThis time will be added before starting the next action in the same group"),
                                         "time");
        preWaitButton = makeTimeButton ("preWaitButton",
                                        TRANS ("Change Pre Wait Time \nThis time is added before the action is executed"),
                                        "time");
    }
}

CueContent::~CueListUiItemContent()
{
    // A row scrolled out of view has nothing on screen to keep fresh.
    if (auto* row = item.get())
        row->paintedRunLook = notPainted;
}

std::unique_ptr<juce::Button> CueContent::makeTimeButton (const juce::String& name, const juce::String& tooltip, const juce::String& icon)
{
    auto button = std::make_unique<IconButton> (name, tooltip);
    button->setImages (Icons::get (icon), nullptr, nullptr);
    addAndMakeVisible (*button);
    // The component owns its buttons, so the listener lives as long as they do.
    button->addListener (this);
    return button;
}

Cue* CueContent::getCue() const
{
    auto* row = item.get();
    return row != nullptr ? row->getCue() : nullptr;
}

void CueContent::resized()
{
    auto* cue = getCue();
    const bool isGroup = cue != nullptr && cue->isGroup();
    const int w = getWidth(), h = getHeight();
    const int d = juce::roundToInt (0.7f * (float) h);

    // An action shows no number, so its area shrinks to a width of 1 and only marks where the type
    // icon begins.
    numberArea = { d, 2, isGroup ? juce::roundToInt (1.7f * (float) h) : 1, h - 4 };
    nameArea = { h + numberArea.getWidth() + d, 2, juce::roundToInt (0.35f * (float) w), h - 4 };

    // What is right of the name is split into three columns, each with room d for the button and
    // the rest for the box. An action row of 800 by 30 has d = 21, its name from 52 to 332 and
    // columns of 156; the boxes are 135 wide and start at 353, 509 and 665.
    const int column = (w - nameArea.getRight()) / 3;
    preWaitArea = { nameArea.getRight() + d, 2, column - d, h - 4 };
    fadeArea = preWaitArea.withX (preWaitArea.getX() + column);
    postWaitArea = preWaitArea.withX (preWaitArea.getX() + 2 * column);

    // Each button stands as a square just left of its box.
    const auto placeButton = [d, h] (juce::Button* button, juce::Rectangle<int> box) {
        // With d = 21 and a height of 30, the pre-wait button stands at x 332, y 4.
        if (button != nullptr)
            button->setBounds (box.getX() - d, (h - d) / 2, d, d);
    };

    placeButton (fadeButton.get(), fadeArea);
    placeButton (preWaitButton.get(), preWaitArea);
    placeButton (postWaitButton.get(), postWaitArea);
}

juce::Colour CueListUiItem::getRunStateColour (const Cue& cue)
{
    // The first test that holds decides, so a cue that is both next and running shows the colour
    // of the next cue.
    if (cue.isNextCue())
        return CueListUiItem::nextBackground;

    if (cue.isRunning())
        return CueListUiItem::runningBackground;

    if (cue.isLastFired())
        return CueListUiItem::lastFiredBackground;

    return CueListUiItem::rowBackground;
}

juce::int64 CueListUiItem::getRunLook (const Cue& cue)
{
    int bars = 0;

    // A group's row paints no time boxes, so its look is the colour alone.
    if (! cue.isGroup())
    {
        // One bit per box: fade 1, pre-wait 2, post-wait 4. A running fade and post-wait give 5.
        // The fade counts only when paint would draw its box.
        bars |= cue.showsProgress() && CueContent::timeBoxRuns (cue.getProgress(), true) ? 1 : 0;
        bars |= CueContent::timeBoxRuns (cue.getPreWaitProgress(), false) ? 2 : 0;
        bars |= CueContent::timeBoxRuns (cue.getPostWaitProgress(), false) ? 4 : 0;
    }

    // The shift keeps the three low bits free for the bars. The value is widened first so that no
    // colour bits are lost, and it is never negative, so it cannot equal notPainted.
    return ((juce::int64) getRunStateColour (cue).getARGB() << 3) | bars;
}

bool CueListUiItem::showsStaleRunLook() const
{
    auto* shown = cue.get();
    // The look says whether a bar shows, not how far it has got, so progress within a running bar
    // does not make the row stale.
    return shown != nullptr && paintedRunLook != notPainted && paintedRunLook != getRunLook (*shown);
}

void CueContent::paint (juce::Graphics& g)
{
    auto* row = item.get();
    auto* cue = getCue();

    if (row == nullptr || cue == nullptr)
        return;

    const bool isGroup = cue->isGroup();
    const int w = getWidth(), h = getHeight();
    const float hf = (float) h;
    const auto state = CueListUiItem::getRunStateColour (*cue);
    // Taken in the same pass as the colour, so that it stands for what is now drawn.
    row->paintedRunLook = CueListUiItem::getRunLook (*cue);

    if (isGroup)
        g.setGradientFill (juce::ColourGradient (state.brighter (0.16f), 0.0f, 0.0f,
                                                 state.brighter (0.1f), 0.0f, (float) (h / 5), false));
    else
        g.setColour (state.darker (0.1f));

    g.fillAll();

    // White at 0x33 of 255, a fifth, lightens a selected row but lets its run-state colour show
    // through.
    if (row->isSelected())
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x33));

    auto* list = cue->getParentCueList();

    // A group without a list is drawn as outside show mode, with its icon.
    if (isGroup && (list == nullptr || ! list->getShowMode()))
        drawIconWithin (g, row->isOpen() ? openGroupIcon.get() : closedGroupIcon.get(),
                        { 0.125f * hf, (float) (h / 4), (float) (h / 2), (float) (h / 2) });

    // The trigger icons are placed from the right edge: in a row of 800 by 30, MIDI at 770 and OSC
    // at 740, each 15 wide.
    if (cue->getMidiTrigger().isActive())
        drawIconWithin (g, midiTriggerIcon.get(), { (float) (w - h), (float) (h / 4), (float) (h / 2), (float) (h / 2) });

    if (cue->getOscTrigger().isActive())
        drawIconWithin (g, oscTriggerIcon.get(), { (float) (w - 2 * h), (float) (h / 4), (float) (h / 2), (float) (h / 2) });

    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, w, h, 1);

    // Black on the three bright run-state colours, white on the dark ground.
    const auto ink = state == CueListUiItem::rowBackground ? juce::Colours::white : juce::Colours::black;
    g.setColour (ink);
    g.setFont (0.7f * hf);

    if (isGroup)
    {
        g.drawFittedText (cue->getCueNumber(), numberArea, juce::Justification::centred, 1);
        // The name follows the number directly and takes only its width from nameArea, since a
        // group has no type icon between the two.
        g.drawFittedText (cue->getDisplayName(), { numberArea.getRight() + 3, 2, nameArea.getWidth(), h - 4 },
                          juce::Justification::centredLeft, 2);
        return;
    }

    // Fills the gap between number and name: at a height of 30 it runs from 24 to 48, and the name
    // starts at 52.
    drawIconWithin (g, typeIcon.get(), { (float) (numberArea.getRight() + 2), 2.0f, 0.8f * hf, (float) (h - 4) });
    g.drawFittedText (cue->getDisplayName(), nameArea, juce::Justification::centredLeft, 2);

    if (cue->showsProgress())
        paintTimeBox (g, fadeArea, cue->getDurationMs(), cue->getProgress(), true, ink);

    paintTimeBox (g, preWaitArea, cue->getPreWait(), cue->getPreWaitProgress(), false, ink);
    paintTimeBox (g, postWaitArea, cue->getPostWait(), cue->getPostWaitProgress(), false, ink);
}

bool CueContent::timeBoxRuns (float progress, bool isFade) noexcept
{
    // A fade shows its bar only between start and end; a wait from its start.
    return isFade ? (progress > 0.0f && progress < 1.0f) : progress > 0.0f;
}

juce::String CueContent::timeBoxText (juce::int64 length, float progress, bool isFade)
{
    if (! timeBoxRuns (progress, isFade))
        return formatCueTime (length);

    // A length of 4000 at progress 0.25 reads as 3000. At progress 1 a wait reads 0, while a fade
    // no longer runs and shows its whole length again.
    return formatCueTime ((juce::int64) ((float) length - (float) length * progress));
}

void CueContent::paintTimeBox (juce::Graphics& g, juce::Rectangle<int> area, juce::int64 length, float progress, bool isFade,
                            juce::Colour ink) const
{
    // Every box reads in the row's ink (dimmer for a time of 0), so that it
    // stands out on the bright run-state grounds as on the dark one; over a
    // running bar's dark fill the text turns white.
    const auto text = timeBoxText (length, progress, isFade);
    const auto textInk = length != 0 ? ink : (ink == juce::Colours::white ? dimTimeText : dimTimeTextOnBright);
    juce::Rectangle<int> filled;

    if (timeBoxRuns (progress, isFade))
    {
        // Leaves 4 pixels free on either side; the lower limit of 0 keeps a very narrow box from
        // getting a negative width.
        const auto bar = area.withTrimmedLeft (4).withWidth (juce::jmax (0, area.getWidth() - 8));
        // A box 135 wide has a bar of 127; at progress 0.25 the filled part is 32 wide.
        filled = bar.withWidth (juce::roundToInt (progress * (float) bar.getWidth()));
        g.setColour (progressBar);
        g.drawRect (bar, 1);
        g.fillRect (filled);
    }

    {
        // The text is drawn twice with the same area and layout, each time clipped to one side of
        // the fill's edge, so that a digit across the edge changes colour in the middle. The saved
        // state lifts this clip again before the second pass. Without a bar, nothing is cut out
        // and this pass draws the whole text.
        juce::Graphics::ScopedSaveState unfilledPart (g);
        g.excludeClipRegion (filled);
        g.setColour (textInk);
        g.drawFittedText (text, area, juce::Justification::centred, 2);
    }

    if (! filled.isEmpty())
    {
        juce::Graphics::ScopedSaveState filledPart (g);
        g.reduceClipRegion (filled);
        g.setColour (juce::Colours::white);
        g.drawFittedText (text, area, juce::Justification::centred, 2);
    }
}

void CueContent::buttonClicked (juce::Button* button)
{
    // Stays -1 for a button that is none of the three, and then no editor opens.
    int mode = -1;

    if (button == fadeButton.get())
        mode = DropDownTimeEditor::fadeTimeMode;
    else if (button == preWaitButton.get())
        mode = DropDownTimeEditor::preWaitMode;
    else if (button == postWaitButton.get())
        mode = DropDownTimeEditor::postWaitMode;

    // The cue may have gone since the row was made.
    auto* cue = getCue();

    if (mode < 0 || cue == nullptr)
        return;

    auto editor = std::make_unique<DropDownTimeEditor> (cue, mode);
    // The call-out box fits itself around its content, so the size has to be set before the
    // launch.
    editor->setSize (100, 50);
    // Returns at once; the box takes over the editor and deletes it when it closes. With no parent
    // given it opens on the desktop, hence the button's bounds in screen coordinates.
    juce::CallOutBox::launchAsynchronously (std::move (editor), button->getScreenBounds(), nullptr);
}
