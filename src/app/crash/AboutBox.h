#pragma once

#include "ui/toolkit/buttons/FlatButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The content of the "About" dialog: the program's name and version, the
// build and the machine it runs on, the maker's credits and the trademark
// notices, and "Ok", which closes the dialog around it. 600 × 320. Message
// thread.
class AboutBox : public juce::Component,
                 public juce::Button::Listener
{
public:
    AboutBox();
    ~AboutBox() override;

    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    // "2022.2.2 - 64 bit Compiled 5 May 2023 - 8 Cores, 16GB Ram".
    static juce::String makeVersionLine (const juce::String& version, const juce::String& buildDate,
                                         int logicalCpus, int memoryMiB);

    // Whole gigabytes as the box counts them: (MiB + 1) / 1000, rounded down,
    // so that a machine sold as 16 GB (16384 MiB, or a little less once the
    // firmware has taken its share) reads 16.
    static int toGigabytes (int memoryMiB);

private:
    juce::Label labelAppName;
    juce::Label labelVersion;
    juce::Label labelCredits;
    juce::Label labelTrademarks;
    FlatButton btnOk { "btnOk", "Ok", {} };

    JUCE_DECLARE_NON_COPYABLE (AboutBox)
};
