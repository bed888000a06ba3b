/*
 * Builds a fixed-size box that shows the program's version, credits and notices. The constructor
 * does nearly all the work: it reads the version once, feeds it to both the title and the version
 * line, and places the children at absolute coordinates. Afterwards the box only paints its
 * background and waits for its button, whose click ends the modal state of the dialog window
 * around it.
 */
#include "app/crash/AboutBox.h"
#include "app/main/BuildDate.h"

namespace
{
    const juce::Colour background { 0xff383838 };

    juce::String getVersion()
    {
        // getInstance() gives null when there is no application object; the version string
        // compiled in is then used.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            return app->getApplicationVersion();

        return JUCE_APPLICATION_VERSION_STRING;
    }

    void setUpLabel (juce::Label& label, const juce::String& name, const juce::String& text, float fontHeight,
                     juce::Justification justification, juce::Rectangle<int> bounds)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (justification);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setBounds (bounds);
    }
} // namespace

AboutBox::AboutBox()
{
    // Adding a part does not hand over ownership: the parts are members and go away with the box.
    for (auto* part : std::initializer_list<juce::Component*> { &labelAppName, &labelVersion, &labelCredits,
                                                                 &labelTrademarks, &btnOk })
        addAndMakeVisible (part);

    const auto version = getVersion();
    setUpLabel (labelAppName, "labelAppName", "Kestrum :" + version, 30.0f, juce::Justification::centredLeft,
                { 16, 14, 568, 24 });
    setUpLabel (labelVersion, "labelVersion",
                makeVersionLine (version, getBuildDate(), juce::SystemStats::getNumCpus(),
                                 juce::SystemStats::getMemorySizeInMegabytes()),
                18.0f, juce::Justification::centredLeft, { 18, 38, 566, 24 });
    setUpLabel (labelCredits, "labelCredits",
                "Made by halvorn for players and engineers on stage.\n"
                "Thanks to every band and crew who tried it out at rehearsals.",
                15.0f, juce::Justification::topLeft, { 16, 64, 440, 56 });
    setUpLabel (labelTrademarks, "labelTrademarks",
                "VST and ASIO are trademarks of Steinberg Media Technologies GmbH - Audio Units is a trademark of Apple.\n"
                "Kestrum uses the JUCE framework (https://juce.com).",
                12.0f, juce::Justification::topLeft, { 16, 110, 568, 40 });

    btnOk.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8fe954));
    btnOk.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff575757));
    btnOk.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff050505));
    btnOk.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff050505));
    btnOk.setBounds (448, 280, 140, 28);
    btnOk.addListener (this);

    // There is no resized() here, so the bounds above must fit this size: the button ends at 588
    // by 308, 12 pixels from the right and bottom edges.
    setSize (600, 320);
}

AboutBox::~AboutBox()
{
    btnOk.removeListener (this);
}

void AboutBox::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void AboutBox::buttonClicked (juce::Button* button)
{
    if (button != &btnOk)
        return;

    // Outside a dialog window the search gives null and the click does nothing.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (0);
}

int AboutBox::toGigabytes (int memoryMiB)
{
    // The integer division drops the remainder: 15999 gives 16000 / 1000 = 16, while 15998 gives
    // 15.
    return (memoryMiB + 1) / 1000;
}

juce::String AboutBox::makeVersionLine (const juce::String& version, const juce::String& buildDate,
                                        int logicalCpus, int memoryMiB)
{
    return version + " - 64 bit" + " Compiled " + buildDate + " - " + juce::String (logicalCpus) + " Cores, "
         + juce::String (toGigabytes (memoryMiB)) + "GB Ram";
}
