#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Cue;
class CueBasicsEditor;
class DataModule;

// The tabbed editor of one cue: the pages of its type (CueEditorPages), then
// "Cue", the basics every cue has. It is built whole for one cue and never
// changes its tabs; the area below the cue tree builds a new one at every
// selection. A tab shown (by a click on it or by the program) leaves the
// keyboard where it was: a page never takes it into one of its fields, only
// a click into the field does. Message thread.
class CueEditorBase : public juce::TabbedComponent
{
public:
    CueEditorBase (Cue*, DataModule*);
    ~CueEditorBase() override;

    // The cue, or null once it is gone.
    Cue* getCue() const;

    CueBasicsEditor& getBasicsPage() const noexcept { return *basicsPage; }

    // The page of the tab, or null.
    juce::Component* getPage (int tabIndex) const { return getTabContentComponent (tabIndex); }

private:
    juce::TabBarButton* createTabButton (const juce::String& tabName, int tabIndex) override;

    // The tabs that only groups and lists show, after "Cue".
    void addGroupPages (Cue&, DataModule*);

    juce::WeakReference<Cue> cue;
    // Added to the tabs without handing them ownership: the frame deletes it.
    std::unique_ptr<CueBasicsEditor> basicsPage;
    juce::Colour tabColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueEditorBase)
};
