#include "ui/options/OptionsDialog.h"
#include "app/main/AppServices.h"
#include "ui/toolkit/looks/SpecialLooks.h"

OptionsDialog::OptionsDialog()
{
    addAndMakeVisible (tabs);
    tabs.setTabBarDepth (59);
    tabs.setCurrentTabIndex (-1);

    okButton.setComponentID ("okButton");
    addAndMakeVisible (okButton);
    okButton.addListener (this);

    // The tab look of the option windows, for the tab bar and everything on
    // the pages; absent where the program's looks are not installed.
    if (specialLooks != nullptr && &getLookAndFeel() != specialLooks)
        setLookAndFeel (specialLooks);

    setSize (600, 400);
}

OptionsDialog::~OptionsDialog()
{
    okButton.removeListener (this);
    setLookAndFeel (nullptr);
}

void OptionsDialog::addPage (const juce::String& name, juce::Component* page)
{
    tabs.addTab (name, pageColour, page, true);
}

void OptionsDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2d2a2a));
}

void OptionsDialog::resized()
{
    tabs.setBounds (getLocalBounds());

    // Above the page, whatever the page puts in that corner.
    okButton.setBounds (getWidth() - 157, getHeight() - 33, 150, 24);
    okButton.toFront (false);
}

void OptionsDialog::buttonClicked (juce::Button* button)
{
    if (button != &okButton)
        return;

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (1);
}
