#include "ui/cues/editor/CueEditorBase.h"

#include "cues/Cue.h"
#include "ui/cues/editor/CueBasicsEditor.h"
#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/editor/CueEditorPages.h"
#include "ui/cues/pages/references/CueTriggerEditor.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/TextFieldKeys.h"

namespace
{
// The framework gives the keyboard to a page as it shows it, and so to the
// page's first field ("Cue Number" on the "Cue" page), where a space typed
// for GO would go instead. A press on the tab takes the keyboard into the
// page shown before, too. The keys stay where they were: with the component
// that had them, else (it was on the page left) with the window's home.
class TabKeepingKeys : public juce::TabBarButton
{
public:
    using juce::TabBarButton::TabBarButton;

    void clicked (const juce::ModifierKeys& mods) override
    {
        juce::Component::SafePointer<juce::Component> hadKeys (juce::Component::getCurrentlyFocusedComponent());
        juce::Component::SafePointer<juce::Component> tabs (getTabbedButtonBar().getParentComponent());
        juce::TabBarButton::clicked (mods);

        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (auto* c = hadKeys.getComponent(); c != nullptr && c->isShowing())
        {
            if (focused != c)
                c->grabKeyboardFocus();
        }
        else if (tabs != nullptr && tabs->isParentOf (focused))
        {
            TextFieldKeys::sendKeyboardHome (*tabs);
        }
    }
};
} // namespace

CueEditorBase::CueEditorBase (Cue* editedCue, DataModule* data)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      cue (editedCue),
      tabColour (UiColours::panelBackground)
{
    if (editedCue == nullptr)
        return;

    for (auto& page : getCueEditorPages (editedCue->getTypeId()))
        if (auto* content = page.create (editedCue, data))
            addTab (page.tabName, tabColour, content, true);

    basicsPage = std::make_unique<CueBasicsEditor> (editedCue, data);
    addTab ("Cue", tabColour, basicsPage.get(), false);

    if (editedCue->isGroup())
        addGroupPages (*editedCue, data);
}

CueEditorBase::~CueEditorBase()
{
    // The tabs let go of every page before the basics page goes.
    clearTabs();
}

Cue* CueEditorBase::getCue() const
{
    return cue.get();
}

juce::TabBarButton* CueEditorBase::createTabButton (const juce::String& tabName, int)
{
    auto* button = new TabKeepingKeys (tabName, getTabbedButtonBar());
    button->setMouseClickGrabsKeyboardFocus (false);
    return button;
}

void CueEditorBase::addGroupPages (Cue& groupCue, DataModule* data)
{
    addTab ("Triggers", tabColour, new CueTriggerEditor (&groupCue, data), true);
}
