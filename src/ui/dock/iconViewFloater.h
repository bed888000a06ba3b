#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small floating window that shows the content of a panel in icon view
// beside its icon. It lends the content a place and never owns it. Message
// thread.
class iconViewFloater : public juce::Component
{
public:
    // The title bar above the content: the floater says whose content it shows.
    static constexpr int contentTop = 22;

    explicit iconViewFloater (const juce::String& title);
    ~iconViewFloater() override;

    // Shows the component (not owned) as the floater's child; null lets go of
    // the present one.
    void setContent (juce::Component* newContent);
    juce::Component* getContent() const noexcept { return content.getComponent(); }
    const juce::String& getTitle() const noexcept { return title; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Its panel may delete the content while it is lent here.
    juce::Component::SafePointer<juce::Component> content;
    juce::String title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (iconViewFloater)
};
