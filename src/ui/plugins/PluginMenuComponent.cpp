#include "ui/plugins/PluginMenuComponent.h"

#include "storage/AppSettings.h"

namespace
{
const juce::Colour pickerBackground (0xff313131);

void styleLabel (juce::Label& label)
{
    label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredRight);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffe1e1e1));
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}

void styleCombo (juce::ComboBox& combo)
{
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
}

// The list's sort type for each item of the sort combo, in item order.
constexpr int listSortTypes[] = { 0, 2, 3, 1 };
} // namespace

PluginMenuComponent::PluginMenuComponent (DataModule* data, PluginManager& manager)
{
    pluginList = std::make_unique<PluginListTree> (data, manager);
    pluginList->setName ("pluginList");
    addAndMakeVisible (*pluginList);

    searchField = std::make_unique<juce::TextEditor> ("searchField");
    addAndMakeVisible (*searchField);
    searchField->setMultiLine (false);
    searchField->setReadOnly (false);
    searchField->setPopupMenuEnabled (true);
    searchField->setSelectAllWhenFocused (true);
    // Return reaches the picker, which picks the first match.
    searchField->setEscapeAndReturnKeysConsumed (false);
    searchField->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    searchField->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff636363));
    searchField->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x409d9dc6));
    searchField->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffd5d5d5));
    // Light enough to read on the field (4.5:1), still apart from typed white.
    searchField->setTextToShowWhenEmpty (TRANS ("Search"), juce::Colour (0xffe6e6e6));
    searchField->setBounds (1, 2, 150, 20);
    searchField->setExplicitFocusOrder (1);
    searchField->addListener (pluginList.get());

    sortLabel = std::make_unique<juce::Label> ("sortLabel", TRANS ("Sort by:"));
    styleLabel (*sortLabel);
    addAndMakeVisible (*sortLabel);

    recentPlugins = std::make_unique<RecentPluginsComp> (manager);
    addAndMakeVisible (*recentPlugins);

    sortCombo = std::make_unique<juce::ComboBox> ("sortCombo");
    sortCombo->setTooltip (TRANS ("Sort plugins"));
    sortCombo->addItem (TRANS ("Folder"), 1);
    sortCombo->addItem (TRANS ("Name"), 2);
    sortCombo->addItem (TRANS ("Category"), 3);
    sortCombo->addItem (TRANS ("Vendor"), 4);
    sortCombo->setExplicitFocusOrder (2);
    styleCombo (*sortCombo);
    addAndMakeVisible (*sortCombo);
    sortCombo->addListener (this);

    showLabel = std::make_unique<juce::Label> ("showLabel", TRANS ("Show as:"));
    styleLabel (*showLabel);
    addAndMakeVisible (*showLabel);

    // The same name as the sort combo: stored layouts and tests know it so.
    viewCombo = std::make_unique<juce::ComboBox> ("sortCombo");
    viewCombo->setTooltip (TRANS ("How to display the list of plugins"));
    viewCombo->addItem (TRANS ("Text"), 1);
    viewCombo->addItem (TRANS ("Thumbnails"), 2);
    viewCombo->setExplicitFocusOrder (1);
    styleCombo (*viewCombo);
    addAndMakeVisible (*viewCombo);
    viewCombo->addListener (this);

    setSize (600, 400);

    // The list shows its start state until these arrive.
    viewCombo->setSelectedId (viewCombo->getItemId (settings::getInt (viewTypeKey, 1)), juce::sendNotificationAsync);
    sortCombo->setSelectedId (sortCombo->getItemId (settings::getInt (sortTypeKey, 3)), juce::sendNotificationAsync);
}

PluginMenuComponent::~PluginMenuComponent()
{
    if (listenedParent != nullptr)
        listenedParent->removeComponentListener (this);

    searchField->removeListener (pluginList.get());
}

const juce::PluginDescription* PluginMenuComponent::getSelectedPlugin() const
{
    if (pluginList->hasChosenPlugin())
        return pluginList->getChosenPlugin();

    auto& recent = recentPlugins->getGrid();
    return recent.hasChosenPlugin() ? recent.getChosenPlugin() : nullptr;
}

bool PluginMenuComponent::hasSelectedPlugin() const
{
    return getSelectedPlugin() != nullptr;
}

void PluginMenuComponent::resetChoice()
{
    pluginList->clearChoice();
    recentPlugins->getGrid().clearChoice();
    recentPlugins->refresh();
}

void PluginMenuComponent::getIdealSize (int& width, int& height)
{
    width = 600;
    height = 600;
}

void PluginMenuComponent::paint (juce::Graphics& g)
{
    g.fillAll (pickerBackground);
}

void PluginMenuComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto recentWidth = juce::roundToInt (w * 0.1888);

    pluginList->setBounds (0, 26, juce::roundToInt (w * 0.8112), h - 27);
    sortLabel->setBounds (w - 190, 0, 81, 24);
    sortCombo->setBounds (w - 102, 1, 100, 22);
    showLabel->setBounds (w - 360, 1, 81, 24);
    viewCombo->setBounds (w - 272, 1, 100, 22);
    recentPlugins->setBounds (w - recentWidth, 26, recentWidth, h - 26);
}

bool PluginMenuComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        // The field tells the list of new text by a message, which keys typed
        // quickly overtake: the list catches up first, so Return picks the
        // first match of what the field shows.
        if (searchField->getText() != pluginList->getSearchText())
            pluginList->textEditorTextChanged (*searchField);

        pluginList->chooseSelectedItem();
    }

    // Reported as unused in every case, so the key travels on to the parents.
    return false;
}

void PluginMenuComponent::comboBoxChanged (juce::ComboBox* combo)
{
    const auto index = combo->getSelectedItemIndex();

    if (combo == sortCombo.get())
    {
        // Nothing selected leaves the order; the search text stays in the
        // field but no longer narrows the list.
        if (juce::isPositiveAndBelow (index, (int) std::size (listSortTypes)))
            pluginList->setSortType (listSortTypes[index]);

        settings::setValue (sortTypeKey, index);
    }
    else if (combo == viewCombo.get())
    {
        pluginList->setThumbnailView (index != 0);
        settings::setValue (viewTypeKey, index);
    }
}

void PluginMenuComponent::parentHierarchyChanged()
{
    auto* parent = getParentComponent();

    if (parent == listenedParent.getComponent())
        return;

    if (listenedParent != nullptr)
        listenedParent->removeComponentListener (this);

    listenedParent = parent;

    if (parent != nullptr)
        parent->addComponentListener (this);
}
