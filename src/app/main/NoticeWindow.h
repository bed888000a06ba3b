#pragma once

#include "ui/toolkit/windows/StaysInFront.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The window that tells the user what the program did not take and what does
// not work, without stopping anything: settings files it did not use
// (RefusedFile), with each file's name and what happened to it, and notices
// of the running program (ProjectDialogs::tell: a port in use, an address
// this computer did not allow), one line each. Its title names them. It
// floats in front of the main window without taking the keyboard from it: the
// show goes on, and the main window's keys still work, while it stands.
// Closing it (its button, its title bar's close, Escape or Return once a
// click gave it the keyboard; other keys still reach the show) forgets the
// lines shown; a later line opens it again. A notice taken back (the port
// listens after all) leaves it, and the window closes when nothing is left to
// tell. Message thread.
class NoticeWindow : public juce::DocumentWindow
{
public:
    // Opens in front of the owner (the main window), when there is one.
    explicit NoticeWindow (juce::Component* owner);
    ~NoticeWindow() override;

    // A settings file that was refused.
    void add (const juce::String& fileName, const juce::String& message);
    // A notice under its title; the same line again while it shows adds nothing.
    void addNotice (const juce::String& title, const juce::String& message);
    // Takes back that notice; nothing when it does not show.
    void removeNotice (const juce::String& title, const juce::String& message);

    const juce::StringArray& getFileNames() const noexcept { return fileNames; }
    const juce::String& getText() const noexcept { return text; }

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress&) override;
    int getDesktopWindowStyleFlags() const override;

private:
    struct Content;

    void addLine (const juce::String& title, const juce::String& line);
    void showLines();

    juce::Component::SafePointer<juce::Component> owner;
    juce::StringArray fileNames, titles;
    juce::StringArray lines, lineTitles; // each line shown, with its notice's title (empty for a file)
    juce::String text;
    Content* content = nullptr;
    // In front of every window of the program, also of those opened after it.
    StaysInFront inFront { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticeWindow)
};
