#include "ui/cues/editor/CueEditorArea.h"

#include "cues/Cue.h"
#include "ui/cues/editor/CueEditorBase.h"
#include "ui/toolkit/looks/UiColours.h"
#include "ui/toolkit/windows/TextFieldKeys.h"

namespace
{
// The text field of a page being typed into, or the label whose field it is:
// it is found again in the page built next by the same place among the
// page's components and the same name.
juce::Component* typedHolder (juce::TextEditor& field)
{
    auto* label = dynamic_cast<juce::Label*> (field.getParentComponent());
    return label != nullptr && label->getCurrentTextEditor() == &field ? static_cast<juce::Component*> (label) : &field;
}

bool isLikeHolder (juce::Component& c, const juce::String& name, bool isLabel)
{
    return c.getName() == name && (isLabel ? dynamic_cast<juce::Label*> (&c) != nullptr : dynamic_cast<juce::TextEditor*> (&c) != nullptr);
}

juce::Component* findLikeHolder (juce::Component& within, const juce::String& name, bool isLabel)
{
    for (auto* child : within.getChildren())
    {
        if (isLikeHolder (*child, name, isLabel))
            return child;

        if (auto* found = findLikeHolder (*child, name, isLabel))
            return found;
    }

    return nullptr;
}
} // namespace

CueEditorArea::CueEditorArea (DataModule* data) : dataModule (data)
{
    setOpaque (true);
}

CueEditorArea::~CueEditorArea() = default;

void CueEditorArea::cueSelectionChanged (juce::Array<Cue*> selectedCues)
{
    const int shownTab = editor != nullptr ? editor->getCurrentTabIndex() : 0;
    const auto typing = findTyping();

    // The old editor goes first: its pages stop listening to their cues
    // before the new ones start.
    editor.reset();

    if (auto* first = selectedCues.getFirst())
    {
        // The tab is chosen before the editor shows: a page shown on screen
        // would take the keyboard from wherever it is (a list's name being
        // typed in its settings, the cue tree waiting for GO).
        editor = std::make_unique<CueEditorBase> (first, dataModule);
        editor->setCurrentTabIndex (shownTab >= 0 && shownTab < editor->getNumTabs() ? shownTab : 0);
        addAndMakeVisible (*editor);
    }

    resized();

    if (typing.has_value())
        resumeTyping (*typing);
}

// The editor is built anew at every change of the list (a cue run elsewhere,
// the list armed, a cue added by a remote), often while the user types into
// one of its fields. The keys that follow must go on into that field: a
// space that reached the window instead would fire the next cue.
std::optional<CueEditorArea::Typing> CueEditorArea::findTyping() const
{
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    auto* page = editor != nullptr ? editor->getPage (editor->getCurrentTabIndex()) : nullptr;

    if (field == nullptr || page == nullptr || ! page->isParentOf (field))
        return std::nullopt;

    Typing typing;
    typing.cue = editor->getCue();
    auto* holder = typedHolder (*field);
    typing.name = holder->getName();
    typing.inLabel = holder != field;
    typing.text = field->getText();
    typing.caret = field->getCaretPosition();
    typing.highlight = field->getHighlightedRegion();

    for (auto* c = holder; c != page; c = c->getParentComponent())
        typing.path.insert (0, c->getParentComponent()->getIndexOfChildComponent (c));

    return typing;
}

void CueEditorArea::resumeTyping (const Typing& typing)
{
    auto* page = editor != nullptr && editor->getCue() == typing.cue.get() && typing.cue != nullptr
                     ? editor->getPage (editor->getCurrentTabIndex())
                     : nullptr;
    juce::Component* holder = page;

    for (int i = 0; holder != nullptr && i < typing.path.size(); ++i)
        holder = holder->getChildComponent (typing.path.getUnchecked (i));

    // A page laid out otherwise this time: the field of that name, where it
    // has one (a slider's own box has none, and no other one will do).
    if (page != nullptr && (holder == nullptr || ! isLikeHolder (*holder, typing.name, typing.inLabel)))
        holder = typing.name.isNotEmpty() ? findLikeHolder (*page, typing.name, typing.inLabel) : nullptr;

    juce::TextEditor* field = nullptr;

    if (auto* label = dynamic_cast<juce::Label*> (holder))
    {
        label->showEditor();
        field = label->getCurrentTextEditor();
    }
    else
    {
        field = dynamic_cast<juce::TextEditor*> (holder);
    }

    if (field != nullptr && field->isShowing() && field->isEnabled() && ! field->isReadOnly())
    {
        field->setText (typing.text, false);
        field->grabKeyboardFocus();

        // Set after the focus: a field that selects all of its text when it
        // gains the keyboard would lose the caret's place.
        if (typing.highlight.isEmpty())
            field->setCaretPosition (typing.caret);
        else
            field->setHighlightedRegion (typing.highlight);
    }

    // The cue of the edit is no longer shown, or its field is gone: the edit
    // ends as any edit ends, with the keyboard on the list.
    if (field == nullptr || ! field->hasKeyboardFocus (false))
        TextFieldKeys::sendKeyboardHome (*this);
}

Cue* CueEditorArea::getEditedCue() const
{
    return editor != nullptr ? editor->getCue() : nullptr;
}

void CueEditorArea::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}

void CueEditorArea::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}
