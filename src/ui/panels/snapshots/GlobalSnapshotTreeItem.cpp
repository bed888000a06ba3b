// The rows of the global snapshot tree and the buttons on them.
#include "ui/panels/snapshots/GlobalSnapshotTree.h"

#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "resources/Icons.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
using Keys = GlobalSnapshotFilter::Keys;

// What each of the twelve boxes shows: one key, or a group of keys.
struct Aspect
{
    const juce::Identifier* key; // null for a group
    // Read only when key is null.
    const char* group;
};

// The position in the table is the box's place from the left: box 3 is audioMute and box 5 the
// SignalChains group. The table holds addresses, not copies, so it does not depend on the
// identifiers having been constructed before it.
const Aspect aspects[12] = {
    { &Keys::bypassProcessing, nullptr }, { nullptr, "Routing" },       { &Keys::pluginGain, nullptr },
    { &Keys::audioMute, nullptr },        { &Keys::midiMute, nullptr }, { nullptr, "SignalChains" },
    { nullptr, "MIDI" },                  { &Keys::controllerMap, nullptr }, { &Keys::workspace, nullptr },
    { &Keys::viewSet, nullptr },          { &Keys::tempoSync, nullptr }, { &Keys::pluginProgramChunk, nullptr },
};

juce::Colour lightenedHalfway (juce::Colour c)
{
    // Halves the distance to white and drops the fraction: 100 becomes 177, and 255 stays 255.
    auto half = [] (juce::uint8 v) { return (juce::uint8) (255.0 - (255 - v) * 0.5); };
    return juce::Colour (half (c.getRed()), half (c.getGreen()), half (c.getBlue()), c.getAlpha());
}

std::unique_ptr<IconButton> makeRowButton (const juce::String& name, const juce::String& icon, juce::Colour background)
{
    auto button = std::make_unique<IconButton> (name, juce::String());
    button->setImages (Icons::get (icon), nullptr, nullptr);
    button->setColour (IconButton::backgroundColourId, background);
    return button;
}
} // namespace

using SnapRow = GlobalSnapshotTree::GlobalSnapshotTreeItem;

SnapRow::GlobalSnapshotTreeItem (GlobalSnapshot* snapshotShown, GlobalSnapshotTree* owner)
    : snapshot (snapshotShown),
      ownerTree (owner)
{
    if (snapshotShown != nullptr)
        snapshotShown->addChangeListener (this);
}

SnapRow::~GlobalSnapshotTreeItem()
{
    // The snapshot would otherwise keep a pointer to a deleted listener. If the snapshot went
    // first there is nothing to unregister from.
    if (auto* shown = snapshot.get())
        shown->removeChangeListener (this);
}

juce::String SnapRow::getUniqueName() const
{
    return snapshot != nullptr ? juce::String (snapshot->getId()) : juce::String();
}

juce::Rectangle<int> SnapRow::getAspectBox (int index, int width, int height)
{
    // Width is held back at the right in proportion to the row height, and the rest is split into
    // twelve. A row of 300 by 36 gives (300 - 45 - 12) / 12, cut to 20, so box 0 starts at x 2 and
    // box 11 at x 222, each 18 wide.
    const auto pitch = (int) ((width - 1.25 * height - 12) / 12);
    return { index * pitch + 2, height - 7, pitch - 2, 6 };
}

int SnapRow::getAspectState (int index) const
{
    if (snapshot == nullptr || ! juce::isPositiveAndBelow (index, 12))
        return 0;

    const auto& filter = snapshot->getFilter();
    const auto& aspect = aspects[index];

    // A single key is either recalled or not; the partly recalled state can only come from a
    // group.
    if (aspect.key != nullptr)
        return filter.isFiltered (*aspect.key) ? 2 : 0;

    return filter.getGroupState (aspect.group);
}

void SnapRow::paintItem (juce::Graphics& g, int width, int height)
{
    auto* shown = snapshot.get();

    if (shown == nullptr)
        return;

    const auto selected = isSelected();
    auto background = selected ? UiColours::selection : UiColours::itemBackground;

    // Later choices override earlier ones: the current snapshot's colour replaces the plain or
    // selected one, and a flash replaces both.
    if (shown->isCurrent())
        background = selected ? lightenedHalfway (UiColours::buttonOn) : UiColours::buttonOn;

    if (flashCount > 0)
    {
        // Counts 8 to 5 paint the full accent colour, then it fades: 4 gives alpha 255, 3 gives
        // 191 and 1 gives 64.
        background = flashCount >= 5 ? UiColours::accent
                                     : UiColours::accent.withAlpha ((juce::uint8) juce::roundToInt (flashCount * 0.25 * 255));
        // The count falls with each paint, not with time, so extra repaints shorten the flash, and
        // a row scrolled out of view keeps its count until it is painted again.
        --flashCount;
    }

    g.setColour (background);
    g.fillRect (g.getClipBounds());

    for (int i = 0; i < 12; ++i)
    {
        juce::Colour colour;

        switch (getAspectState (i))
        {
            case 0: colour = selected ? UiColours::toggleOn : UiColours::toggleOn.withAlpha ((juce::uint8) 0x80); break;
            case 1: colour = UiColours::output; break;
            default: colour = selected ? UiColours::attention : UiColours::attention.withAlpha ((juce::uint8) 0xe6); break;
        }

        const auto box = getAspectBox (i, width, height);
        g.setColour (colour);
        g.fillRect (box);
        g.setColour (UiColours::black);
        g.drawRect (box, 1);
    }

    // Black on the light selection; otherwise whichever ink reads on the
    // row's colour (the current snapshot's blue and the flash are light).
    const auto opaqueBackground = UiColours::itemBackground.overlaidWith (background);
    // The ink is chosen against the flattened colour because a fading flash is translucent and its
    // own value would not show how light the row looks.
    g.setColour (selected ? UiColours::black : ReadableInk::on (opaqueBackground));
    g.setFont ((float) height * 0.5f);
    // The name keeps to the upper half of the row, as the aspect boxes take up the bottom seven
    // pixels.
    g.drawFittedText (shown->getName(), juce::Rectangle<int> (5, 1, width, height / 2), juce::Justification::centredLeft, 1);
}

void SnapRow::itemDoubleClicked (const juce::MouseEvent&)
{
    if (auto* shown = snapshot.get())
        if (auto* list = shown->getList())
            list->recallSnapshot (shown);
}

std::unique_ptr<juce::Component> SnapRow::createItemComponent()
{
    return std::make_unique<GlobalSnapItemContent> (snapshot.get(), ownerTree);
}

void SnapRow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The count is per row, so only the changed row flashes although the tree repaints as a whole.
    flashCount = 8;
    ownerTree->startFlash();
}

//==============================================================================
using SnapContent = SnapRow::GlobalSnapItemContent;

SnapContent::GlobalSnapItemContent (GlobalSnapshot* shown, GlobalSnapshotTree* owner)
    : snapshot (shown),
      ownerTree (owner)
{
    filterButton = makeRowButton ("filter", "gs-filter", UiColours::toggleOn);
    filterButton->setName ("filterButton");
    optionsButton = makeRowButton ("options", "settings", UiColours::black);
    midiButton = makeRowButton ("MIDI", "midi", UiColours::buttonOn);
    midiButton->setName ("Midi");

    for (auto* button : { filterButton.get(), optionsButton.get(), midiButton.get() })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    // The component lies over the row. Clicks beside the buttons must pass through it, or the tree
    // could not select, drag or double-click the row.
    setInterceptsMouseClicks (false, true);
}

SnapContent::~GlobalSnapItemContent() = default;

void SnapContent::resized()
{
    // At a height of 36 each button is 20 wide. In a width of 300 they start at 237, 258 and 279,
    // with one pixel between them and one at the right edge.
    const auto b = (int) (getHeight() / 2.2 + 4);
    filterButton->setBounds (getWidth() - 3 * b - 3, 1, b, getHeight() - 2);
    midiButton->setBounds (getWidth() - 2 * b - 2, 1, b, getHeight() - 2);
    optionsButton->setBounds (getWidth() - b - 1, 1, b, getHeight() - 2);
}

void SnapContent::buttonClicked (juce::Button* button)
{
    // The snapshot may be gone by now and is then passed as null, which showFilterEditor answers
    // by disabling the editor and showTriggerEditor by doing nothing. The trigger box uses its
    // anchor just for the vertical position, so the options button serves for the MIDI button as
    // well.
    if (button == filterButton.get())
        ownerTree->showFilterEditor (snapshot.get());
    else if (button == optionsButton.get())
        ownerTree->showSnapshotMenu (optionsButton.get(), snapshot.get());
    else if (button == midiButton.get())
        ownerTree->showTriggerEditor (optionsButton.get(), snapshot.get());
}
