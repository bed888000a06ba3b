/*
 * Gathers the choices for adding several chains at once. A click on a choice label reaches
 * mouseDown(), which opens an asynchronous channel menu, and its result comes back through
 * applyChannelChoice(). That method writes the node, channel and label text of one side together,
 * so the text shown matches what the getters return. The sliders and the toggle have no copies in
 * fields: their getters read the controls when asked.
 */
#include "ui/routing/chains/MultipleChainsSelector.h"

#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "project/DataModule.h"

namespace
{
const juce::String notSelectedText { "Not Selected" };

void setUpLabel (juce::Component& owner, juce::Label& label, const juce::String& name, const juce::String& text,
                 juce::Font font)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    owner.addAndMakeVisible (label);
}

// Both sliders step by 1.0, so the getters' cast to int drops no fraction. The start value is set
// before the listener is added and without notification, so setup triggers no callback.
void setUpSlider (juce::Component& owner, juce::Slider& slider, const juce::String& name, double minimum,
                  double maximum, juce::Slider::Listener* listener)
{
    slider.setName (name);
    slider.setRange (minimum, maximum, 1.0);
    slider.setValue (minimum, juce::dontSendNotification);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 20);
    slider.addListener (listener);
    owner.addAndMakeVisible (slider);
}
} // namespace

MultipleChainsSelector::MultipleChainsSelector (DataModule* data) : dataModule (data)
{
    const juce::Font bold (15.0f, juce::Font::bold), regular (15.0f, juce::Font::plain);

    setUpLabel (*this, labelNumber, "labelNumber", "Number of chains to add:", bold);
    setUpLabel (*this, labelPatch, "labelPatch", "Audio Patch Of First Chain:", juce::Font (14.0f, juce::Font::bold));
    labelPatch.setTooltip ("All other chains will get patched after the first");
    setUpLabel (*this, labelFirstInput, "labelPatch", "First Input:", regular);
    setUpLabel (*this, labelFirstOutput, "labelPatch", "First Output:", regular);

    // These two rows are only as tall as their font: no room for a border.
    for (auto* label : { &labelFirstInput, &labelFirstOutput })
        label->setBorderSize ({ 0, 5, 0, 5 });
    setUpLabel (*this, labelInput, "labelInput", notSelectedText, bold);
    setUpLabel (*this, labelOutput, "labelOutput", notSelectedText, bold);

    // The choice labels open the channel menus: their clicks come here.
    labelInput.addMouseListener (this, false);
    labelOutput.addMouseListener (this, false);

    setUpSlider (*this, chainCountSlider, "chainCountSlider", 1.0, 999.0, this);
    setUpSlider (*this, groupIdSlider, "groupIdSlider", 0.0, 100.0, this);
    groupIdSlider.setTooltip ("Set the group number that you would like to time align to. All chains with the same "
                              "group number will be aligned to be in time with the one with the longest latency");

    buttonTimeAlign.setName ("buttonTimeAlign");
    buttonTimeAlign.setButtonText ("Add To Time Align Group");
    buttonTimeAlign.setTooltip ("Time align this chain to other chains with the same group number");
    buttonTimeAlign.addListener (this);
    addAndMakeVisible (buttonTimeAlign);

    // Setting the size last runs resized() and gives the children added above their first bounds.
    setSize (600, 400);
}

MultipleChainsSelector::~MultipleChainsSelector()
{
    // The labels are members and outlive this body, so they are still valid here and must not be
    // left with a pointer to a listener that is going away.
    labelInput.removeMouseListener (this);
    labelOutput.removeMouseListener (this);
}

//==============================================================================
juce::PopupMenu MultipleChainsSelector::createChannelMenu (bool isInput) const
{
    // The item ids belong to the router: applyChannelChoice() hands the chosen one back to the
    // same router to decode. Without a data module the menu stays empty.
    juce::PopupMenu menu;

    if (dataModule != nullptr)
        dataModule->getAudioCore()->getRouter()->addAudioConnectionItems (menu, 0, 0, isInput, nullptr, true);

    return menu;
}

void MultipleChainsSelector::applyChannelChoice (bool isInput, int menuResult)
{
    if (menuResult == 0 || dataModule == nullptr)
        return;

    auto& node = isInput ? firstInputNode : firstOutputNode;
    auto& channel = isInput ? firstInputChannel : firstOutputChannel;
    auto& label = isInput ? labelInput : labelOutput;

    // "Not Connected" stores the same "no patch" the record starts with, so
    // the chain manager connects nothing on that side.
    if (menuResult < 0)
    {
        node = 0;
        channel = -1;
        label.setText (notSelectedText, juce::dontSendNotification);
        return;
    }

    auto* router = dataModule->getAudioCore()->getRouter();
    std::uint32_t nodeId = 0;
    int chosenChannel = -1;
    router->decodeMenuItemId (nodeId, chosenChannel, menuResult);

    // An id that decodes to node 0 leaves the earlier choice untouched, since 0 is the value that
    // stands for no selection.
    if (nodeId == 0)
        return;

    node = (int) nodeId;
    channel = chosenChannel;
    label.setText (isInput ? router->getHardwareInputChannelName (channel) : router->getHardwareOutputChannelName (channel),
                   juce::dontSendNotification);
}

void MultipleChainsSelector::showChannelMenu (bool isInput)
{
    if (dataModule == nullptr)
        return;

    auto& label = isInput ? labelInput : labelOutput;
    // The menu call returns at once and reports its result later, when the dialog may already be
    // closed. The safe pointer turns null if this component is deleted meanwhile, and the result
    // is then dropped.
    juce::Component::SafePointer<MultipleChainsSelector> safeThis (this);

    createChannelMenu (isInput).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&label),
                                               [safeThis, isInput] (int result)
                                               {
                                                   if (safeThis != nullptr)
                                                       safeThis->applyChannelChoice (isInput, result);
                                               });
}

void MultipleChainsSelector::mouseDown (const juce::MouseEvent& e)
{
    // This component hears its own clicks too, so the event's component decides which menu opens;
    // a click on the background opens none.
    if (e.eventComponent == &labelInput)
        showChannelMenu (true);
    else if (e.eventComponent == &labelOutput)
        showChannelMenu (false);
}

//==============================================================================
void MultipleChainsSelector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff494949));
    g.setColour (juce::Colour (0xff404040));
    // Backs the patch rows: the band spans y 65 to 125, and the choice labels placed in resized()
    // end at 99 + 25 = 124.
    g.fillRect (0, 65, getWidth(), 60);
}

void MultipleChainsSelector::resized()
{
    const auto w = getWidth();
    // Two columns that scale with the width while the heights stay fixed: at the initial 600,
    // columnWidth is 0.5006 * 600 = 300.36, rounded to 300, and rightX is 305.1, rounded to 305.
    const auto columnWidth = juce::roundToInt (0.5006 * w);
    const auto rightX = juce::roundToInt (0.5085 * w);

    labelNumber.setBounds (0, 0, columnWidth, 24);
    chainCountSlider.setBounds (7, 24, 144, 24);
    buttonTimeAlign.setBounds (rightX, 0, columnWidth, 24);
    groupIdSlider.setBounds (rightX + 6, 24, 144, 24);
    labelPatch.setBounds (0, 62, w, 24);
    labelFirstInput.setBounds (0, 83, columnWidth, 15);
    labelFirstOutput.setBounds (rightX, 83, columnWidth, 15);
    labelInput.setBounds (0, 99, columnWidth, 25);
    labelOutput.setBounds (rightX, 99, columnWidth, 25);
}
