/*
 * Collects a note from the user and turns the button pressed into the modal result of the
 * surrounding window. Edits of the note switch the send button on or off, and the send and close
 * buttons both finish through endDialog(). The note stays in the editor, so the caller must read
 * it while the dialog still exists. The tick box works apart from this: it stores a setting and
 * leaves the dialog open.
 */
#include "app/crash/CrashReportDialog.h"
#include "storage/AppSettings.h"

namespace
{
    const juce::Colour dimGrey { 0xff696969 };

    // Leaves the bounds to others: the heading gets them in the constructor, the other two labels
    // in resized().
    void setUpLabel (juce::Label& label, const juce::String& text, float fontHeight)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
    }
} // namespace

CrashReportDialog::CrashReportDialog()
{
    setName ("CrashReportDialog");

    setUpLabel (explanation,
                "It seems like Kestrum was closed unexpectedly the last time. This could be because of a crash.\n\n"
                "It would be greatly appreciated if you could describe what happened leading up to the crash, "
                "like what buttons were clicked, or other information that can be used to reproduce the crash.\n",
                15.0f);
    addAndMakeVisible (explanation);

    setUpLabel (heading, "Send Crash Report", 20.0f);
    addAndMakeVisible (heading);
    heading.setBounds (4, 9, 256, 24);

    noteEdit.setName ("noteEdit");
    noteEdit.setMultiLine (true, true);
    noteEdit.setReturnKeyStartsNewLine (true);
    noteEdit.setReadOnly (false);
    noteEdit.setScrollbarsShown (true);
    noteEdit.setCaretVisible (true);
    noteEdit.setPopupMenuEnabled (true);
    // Escape closes the dialog, from the note as from anywhere in it.
    noteEdit.setEscapeAndReturnKeysConsumed (false);
    noteEdit.addListener (this);
    addAndMakeVisible (noteEdit);

    sendButton.setName ("sendButton");
    sendButton.setButtonText ("Send crash logs and my description");
    sendButton.addListener (this);
    sendButton.setEnabled (false);
    addAndMakeVisible (sendButton);
    sendButton.setBounds (15, 251, 304, 24);

    setUpLabel (emailHint,
                "If you include your email, we can contact you to work on the issue, if not all information is anonymous",
                15.0f);
    addAndMakeVisible (emailHint);

    buttonClose.setName ("buttonClose");
    buttonClose.setButtonText ("No, Not now");
    buttonClose.addListener (this);
    addAndMakeVisible (buttonClose);
    buttonClose.setBounds (432, 251, 184, 24);

    btnAskAgain.setName ("btnAskAgain");
    btnAskAgain.setButtonText ("Don't ask again");
    btnAskAgain.addListener (this);
    addAndMakeVisible (btnAskAgain);
    btnAskAgain.setBounds (488, 288, 128, 24);

    // This calls resized() in turn, which places the explanation, the note and the email hint; the
    // note becomes 630 - 24 = 606 wide.
    setSize (630, 320);
}

CrashReportDialog::~CrashReportDialog()
{
    noteEdit.removeListener (this);
}

void CrashReportDialog::paint (juce::Graphics& g)
{
    g.fillAll (dimGrey);
}

void CrashReportDialog::resized()
{
    explanation.setBounds (8, 42, getWidth() - 20, 78);
    noteEdit.setBounds (13, 129, getWidth() - 24, 80);
    emailHint.setBounds (8, 221, getWidth() - 16, 22);
}

void CrashReportDialog::buttonClicked (juce::Button* button)
{
    if (button == &sendButton)
    {
        // Checked here too, so that result 1 goes with a note that is not empty; a single space is
        // enough.
        if (noteEdit.getTotalNumChars() > 0)
            endDialog (1);
    }
    else if (button == &buttonClose)
    {
        endDialog (0);
    }
    else if (button == &btnAskAgain)
    {
        // Written at once: the dialog may be the last thing this run does.
        settings::setValue ("AskForCrashInfo", ! btnAskAgain.getToggleState());

        // Without a settings object the save is skipped. The value stored is the tick inverted, so
        // a ticked box makes CrashReport::run() pass over the dialog next time.
        if (appSettings != nullptr)
            appSettings->saveIfNeeded();
    }
}

void CrashReportDialog::textEditorTextChanged (juce::TextEditor&)
{
    sendButton.setEnabled (noteEdit.getTotalNumChars() > 0);
}

void CrashReportDialog::endDialog (int result)
{
    // Without a parent the top-level component is this dialog itself, and nothing is ended.
    // Otherwise the result is what runModal() returns.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        window->exitModalState (result);
}
