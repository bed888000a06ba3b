#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window that tells the user of settings files the program did not use
// (RefusedFile): each file's name and what happened to it, one line each.
// Its title names the files. It floats in front of the main window without
// taking the keyboard from it and without stopping anything: the show goes
// on, and the main window's keys still work, while it stands. Closing it
// forgets the lines shown; a later refusal opens it again. Message thread.
class RefusedFilesNotice : public juce::DocumentWindow
{
public:
    // Opens in front of the owner (the main window), when there is one.
    explicit RefusedFilesNotice (juce::Component* owner);
    ~RefusedFilesNotice() override;

    void add (const juce::String& fileName, const juce::String& message);

    const juce::StringArray& getFileNames() const noexcept { return fileNames; }
    const juce::String& getText() const noexcept { return text; }

    void closeButtonPressed() override;
    int getDesktopWindowStyleFlags() const override;

private:
    struct Content;

    juce::Component::SafePointer<juce::Component> owner;
    juce::StringArray fileNames;
    juce::String text;
    Content* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefusedFilesNotice)
};
