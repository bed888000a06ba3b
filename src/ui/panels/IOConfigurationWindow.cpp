/*
 * Edits which buses a hosted plug-in has and which channel layout each uses, while its audio is
 * suspended. update() is the centre: it reads the container, matches the rows to its buses, then
 * sizes and lays out the window; the constructor, the add and remove buttons and the rows' change
 * messages end in it. A row applies a layout to the container first and to the plug-in second, so
 * both hold the same arrangement, then lets the router drop connections that no longer fit. Once
 * the plug-in leaves the project the container pointer is null, and update() and the buttons do
 * nothing.
 */
#include "ui/panels/IOConfigurationWindow.h"

#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
    constexpr int ioRowHeight = 90;

    void setUpLabel (juce::Label& label, const juce::String& text, juce::Font font)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setColour (juce::Label::textColourId, UiColours::white);
    }

    bool hasItems (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                return true;

        return false;
    }
} // namespace

//==============================================================================
IOConfigurationWindow::BusConfigComp::BusConfigComp()
{
    setUpLabel (name, "Bus", juce::Font (15.0f).boldened());
    setUpLabel (caption, "Number of channels", juce::Font (15.0f * 0.9f));

    for (auto* child : std::initializer_list<juce::Component*> { &name, &caption, &layouts })
        addAndMakeVisible (child);
}

IOConfigurationWindow::BusConfigComp::~BusConfigComp() = default;

void IOConfigurationWindow::BusConfigComp::setBus (PluginContainer* newContainer, int index, bool input)
{
    container = newContainer;
    busIndex = index;
    isInput = input;

    // The layouts offered come from the plug-in's own bus, not from the container's, as the
    // plug-in decides what it supports.
    auto* instance = container != nullptr ? container->getPluginInstance() : nullptr;
    auto* bus = instance != nullptr ? instance->getBus (isInput, busIndex) : nullptr;

    if (bus == nullptr)
        return;

    name.setText (bus->getName(), juce::dontSendNotification);
    layouts.clear (juce::dontSendNotification);

    auto& root = *layouts.getRootMenu();
    juce::PopupMenu ambisonic, discrete;
    const auto current = bus->getCurrentLayout();
    int id = 1, selectedId = -1;

    // Every set considered takes an id, shown or not, so an id stands for the
    // same layout on every bus.
    for (int numChannels = 1; numChannels < 36; ++numChannels)
    {
        for (const auto& set : juce::AudioChannelSet::channelSetsWithNumberOfChannels (numChannels))
        {
            // An unsupported layout gets no item but still uses up its id: if the one-channel sets
            // take ids 1 to 3 and only the second is supported, the menu holds id 2 and the
            // two-channel sets start at 4.
            if (bus->isLayoutSupported (set))
            {
                const auto description = set.getDescription();
                juce::PopupMenu::Item item (description);
                item.itemID = id;
                // The set is captured by value because the loop's array is gone by the time the
                // user picks the item.
                item.action = [this, set] { applyLayout (set); };

                if (description.contains ("Ambisonics"))
                    ambisonic.addItem (std::move (item));
                else if (description.contains ("Discrete"))
                    discrete.addItem (std::move (item));
                else
                    root.addItem (std::move (item));
            }

            // Checked outside the support test, so the id can be one without an item; a current
            // layout of more than 35 channels leaves it at -1. Either way the combo then shows no
            // selection.
            if (set == current)
                selectedId = id;

            ++id;
        }
    }

    if (hasItems (ambisonic))
        root.addSubMenu ("Ambisonic", ambisonic);

    if (hasItems (discrete))
        root.addSubMenu ("Discreet channels", discrete);

    // Selecting by id reports to the combo's listeners but does not run an item's action, so
    // filling the row applies no layout.
    layouts.setSelectedId (selectedId, juce::sendNotificationAsync);
}

// Works as a two-step change with a way back: the container's layout is saved, the container takes
// the new one, and only if the plug-in takes it too are the channel count and the router brought
// up to date.
void IOConfigurationWindow::BusConfigComp::applyLayout (const juce::AudioChannelSet& set)
{
    if (container == nullptr)
        return;

    auto* ownBus = container->getBus (isInput, busIndex);

    if (ownBus == nullptr)
        return;

    const auto previous = container->getBusesLayout();

    if (! ownBus->setCurrentLayout (set))
        return;

    auto* instance = container->getPluginInstance();
    auto* pluginBus = instance != nullptr ? instance->getBus (isInput, busIndex) : nullptr;

    if (pluginBus == nullptr || ! pluginBus->setCurrentLayout (set))
    {
        // The plug-in refused what the container already took: the container
        // goes back, or the two would disagree about how many channels the
        // plug-in is handed in every block.
        container->setBusesLayout (previous);
        return;
    }

    // Comes after both sides agree, and before the router looks for connections to channels that
    // have gone.
    container->numChannelsChanged();

    if (auto* core = container->getDataModule().getAudioCore())
        core->getRouter()->removeIllegalConnections();

    // Delivered later from the message loop, so the window refills this combo after this call has
    // returned, not during it.
    sendChangeMessage();
}

void IOConfigurationWindow::BusConfigComp::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground.darker (0.4f));
}

void IOConfigurationWindow::BusConfigComp::resized()
{
    // The name and caption are given the height their fonts need; the row's
    // 90 px hold all three with their margins.
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    box.items.add (juce::FlexItem (name).withMinWidth (14).withMinHeight (14).withHeight (18).withMargin (4));
    box.items.add (juce::FlexItem (caption).withMinWidth (14).withMinHeight (14).withHeight (18)
                       .withMargin (juce::FlexItem::Margin (8, 4, 4, 4)));
    box.items.add (juce::FlexItem (layouts).withMinWidth (14).withMinHeight (18).withHeight (22)
                       .withMargin (juce::FlexItem::Margin (4, 4, 4, 6)));
    // With margins the three parts take 26 + 30 + 30 = 86 px, which leaves 4 px in a full 90 px
    // row.
    box.performLayout (getLocalBounds());
}

//==============================================================================
IOConfigurationWindow::IOConfigurationWindow (PluginContainer& pluginContainer)
    : container (&pluginContainer), dataModule (pluginContainer.getDataModule())
{
    // Suspended before a bus can be changed from here; the destructor resumes it, unless the
    // plug-in has been removed by then.
    container->suspend (true);
    dataModule.addProcessorAddRemoveListener (this);

    setUpLabel (title, "Bus configuration:", juce::Font (18.0f).boldened());
    setUpLabel (inputsCaption, "Input Buses:", juce::Font (16.0f).boldened());
    setUpLabel (outputsCaption, "Output Buses:", juce::Font (16.0f).boldened());
    setUpLabel (infoLabel, "Audio processing is disabled while changing I/O-configuration", juce::Font (15.0f));
    infoLabel.setName ("infoLabel");

    for (auto* viewport : { &inputViewport, &outputViewport })
    {
        viewport->setSize (100, 100);
        viewport->setScrollBarsShown (true, false);
    }

    // False keeps ownership here: the contents are members, so the viewports must not delete them.
    inputViewport.setViewedComponent (&inputContent, false);
    outputViewport.setViewedComponent (&outputContent, false);

    for (auto* button : { &addInputBus, &removeInputBus, &addOutputBus, &removeOutputBus })
    {
        const auto isAdd = button == &addInputBus || button == &addOutputBus;
        button->setImages (Icons::get (isAdd ? "Plus" : "bus-remove"), nullptr, nullptr);
        // Dark behind the pink bin and the plus alike, so both stand out.
        button->setColour (IconButton::backgroundColourId, UiColours::itemBackground);
        button->roundShape = true;
        button->setOpaque (false);
        button->addListener (this);
        ((button == &addInputBus || button == &removeInputBus) ? inputContent : outputContent).addAndMakeVisible (button);
    }

    for (auto* child : std::initializer_list<juce::Component*> { &title, &inputsCaption, &outputsCaption, &inputViewport,
                                                                  &outputViewport, &infoLabel })
        addAndMakeVisible (child);

    update();
}

IOConfigurationWindow::~IOConfigurationWindow()
{
    inputRows.clear();
    outputRows.clear();

    // After processorRemoved() the pointer is null and the listener already gone, so neither step
    // may be repeated.
    if (container != nullptr)
    {
        dataModule.removeProcessorAddRemoveListener (this);
        container->suspend (false);
    }
}

void IOConfigurationWindow::processorRemoved (KsProcessorBase* removed)
{
    if (container == nullptr || removed != static_cast<KsProcessorBase*> (container))
        return;

    // The plug-in is still alive here and freed soon after: nothing may
    // point at it once this returns.
    dataModule.removeProcessorAddRemoveListener (this);
    container = nullptr;
    inputRows.clear();
    outputRows.clear();

    // Disabled here because update() returns early without a container and would leave them as
    // they were.
    for (auto* button : { &addInputBus, &removeInputBus, &addOutputBus, &removeOutputBus })
        button->setEnabled (false);

    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void IOConfigurationWindow::updateRows (bool input)
{
    auto& rows = input ? inputRows : outputRows;
    auto& content = input ? inputContent : outputContent;
    const auto numBuses = container != nullptr ? container->getBusCount (input) : 0;

    while (rows.size() < numBuses)
    {
        auto* row = rows.add (new BusConfigComp());
        row->addChangeListener (this);
        content.addAndMakeVisible (row);
    }

    // Surplus rows go from the front; every row is then pointed at its bus
    // again, so the rows show buses 0 to n - 1 in order.
    while (rows.size() > numBuses)
        rows.remove (0);

    for (int i = 0; i < rows.size(); ++i)
        rows.getUnchecked (i)->setBus (container, i, input);
}

void IOConfigurationWindow::update()
{
    if (container == nullptr)
        return;

    addInputBus.setEnabled (container->canAddBus (true));
    removeInputBus.setEnabled (container->canRemoveBus (true));
    addOutputBus.setEnabled (container->canAddBus (false));
    removeOutputBus.setEnabled (container->canRemoveBus (false));

    updateRows (true);
    updateRows (false);

    // One row gives 90 + 100 = 190 px, the extra 100 being room for the buttons below it. The
    // width is provisional: layOutContent() replaces it and keeps the height.
    inputContent.setSize ((int) (inputViewport.getWidth() * 0.9), ioRowHeight * inputRows.size() + 100);
    outputContent.setSize ((int) (outputViewport.getWidth() * 0.9), ioRowHeight * outputRows.size() + 100);
    // The longer side decides: 2 inputs and 1 output give 90 * (2 + 2) = 360 px. From 6 rows on,
    // 720 px and more are cut to 650 and the viewports scroll.
    setSize (450, juce::jmin (ioRowHeight * (juce::jmax (inputRows.size(), outputRows.size()) + 2), 650));
    // setSize() calls resized() only when the size changes. Adding a second output beside three
    // inputs keeps it the same, and the new row would stay without bounds.
    resized();
}

void IOConfigurationWindow::buttonClicked (juce::Button* button)
{
    const auto isInput = button == &addInputBus || button == &removeInputBus;
    const auto adding = button == &addInputBus || button == &addOutputBus;
    bool changed = false;

    if (container == nullptr)
        return;

    // The container is asked again at the click, and && keeps it from being told to add or remove
    // what it has just ruled out.
    if (adding)
        changed = container->canAddBus (isInput) && container->addBus (isInput);
    else
        changed = container->canRemoveBus (isInput) && container->removeBus (isInput);

    // The channels of a removed bus take their connections with them.
    if (changed && ! adding)
        if (auto* core = container->getDataModule().getAudioCore())
            core->getRouter()->removeIllegalConnections();

    update();
}

void IOConfigurationWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Every row is refilled, not just the sender: a plug-in may alter its other buses along with
    // the one that was edited.
    update();
}

void IOConfigurationWindow::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::dialogBackground);
}

void IOConfigurationWindow::layOutContent (juce::Component& content, juce::OwnedArray<BusConfigComp>& rows,
                                           IconButton& add, IconButton& remove, int width)
{
    // At a window width of 450 the width passed in is 225: the content becomes 215 wide and the
    // rows share 195 of it.
    content.setBounds (0, 0, width - 10, content.getHeight());

    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::row;
    buttons.flexWrap = juce::FlexBox::Wrap::noWrap;

    for (auto* button : { &add, &remove })
        buttons.items.add (juce::FlexItem (*button).withFlex (0.5f).withMaxWidth (32).withMaxHeight (32).withMargin (4));

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignItems = juce::FlexBox::AlignItems::stretch;

    for (auto* row : rows)
        box.items.add (juce::FlexItem (*row).withFlex (1.0f).withMaxHeight ((float) ioRowHeight)
                           .withMargin (juce::FlexItem::Margin (0, 10, 10, 4)));

    box.items.add (juce::FlexItem (buttons).withFlex (1.0f));
    box.performLayout (juce::Rectangle<int> (0, 0, width - 30, content.getHeight()));
}

void IOConfigurationWindow::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto half = w / 2;

    // Title and captions are as high as their bold fonts need.
    title.setBounds (0, 5, w - 20, 22);
    inputsCaption.setBounds (0, title.getBottom(), half, 20);
    outputsCaption.setBounds (half, title.getBottom(), half, 20);

    // The lists end above the info line, so it never covers a row.
    infoLabel.setBounds (0, h - 32, w, 17);
    const auto top = inputsCaption.getBottom() + 10;
    // In a window 360 px high, top is 57 and the info line starts at 328, which leaves 328 - 4 -
    // 57 = 267 px.
    inputViewport.setBounds (0, top, half, infoLabel.getY() - 4 - top);
    outputViewport.setBounds (half, top, half, infoLabel.getY() - 4 - top);

    layOutContent (inputContent, inputRows, addInputBus, removeInputBus, half);
    layOutContent (outputContent, outputRows, addOutputBus, removeOutputBus, half);
}
