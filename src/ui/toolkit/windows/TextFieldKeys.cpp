#include "ui/toolkit/windows/TextFieldKeys.h"

namespace
{
const juce::Identifier homeProperty ("keyboardHome");

juce::Component* findMarkedHome (juce::Component& within)
{
    if (within.getProperties()[homeProperty])
        return &within;

    for (auto* child : within.getChildren())
        if (auto* home = findMarkedHome (*child))
            return home;

    return nullptr;
}

bool canTakeKeyboard (juce::Component& c)
{
    // A label that takes the keyboard opens its own field; a field is no
    // place to come back to.
    return c.getWantsKeyboardFocus() && c.isShowing() && c.isEnabled()
           && dynamic_cast<juce::Label*> (&c) == nullptr && dynamic_cast<juce::TextEditor*> (&c) == nullptr;
}
} // namespace

TextFieldKeys::TextFieldKeys (juce::ApplicationCommandManager& manager)
    : commands (manager)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

TextFieldKeys::~TextFieldKeys()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    watch (nullptr);
}

void TextFieldKeys::markAsKeyboardHome (juce::Component& home)
{
    home.getProperties().set (homeProperty, true);
}

void TextFieldKeys::sendKeyboardHome (juce::Component& from)
{
    auto* top = from.getTopLevelComponent();

    if (auto* home = top != nullptr ? findMarkedHome (*top) : nullptr; home != nullptr && home->isShowing())
    {
        home->grabKeyboardFocus();
        return;
    }

    for (auto* c = &from; c != nullptr; c = c->getParentComponent())
    {
        if (canTakeKeyboard (*c))
        {
            c->grabKeyboardFocus();
            return;
        }
    }

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && top != nullptr && top->isParentOf (focused))
        focused->giveAwayKeyboardFocus();
}

void TextFieldKeys::globalFocusChanged (juce::Component* focused)
{
    if (focused == nullptr)
        return;

    auto* box = dynamic_cast<juce::CallOutBox*> (focused);

    if (box == nullptr)
        box = focused->findParentComponentOfClass<juce::CallOutBox>();

    if (box == nullptr)
    {
        lastOutsideCallOut = focused;
    }
    else
    {
        // The commands' keys work in a call-out as in the window it came
        // from (once, however often the keyboard comes back into it).
        box->removeKeyListener (commands.getKeyMappings());
        box->addKeyListener (commands.getKeyMappings());
    }

    auto* field = dynamic_cast<juce::TextEditor*> (focused);
    watch (field != nullptr && ! field->isReadOnly() ? field : nullptr);
}

void TextFieldKeys::watch (juce::TextEditor* field)
{
    if (watched.getComponent() == field)
        return;

    if (auto* old = watched.getComponent())
    {
        old->removeListener (this);
    }

    watched = field;

    if (field != nullptr)
    {
        field->addListener (this);
    }
}

void TextFieldKeys::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    editEnded (field, false);
}

void TextFieldKeys::textEditorEscapeKeyPressed (juce::TextEditor& field)
{
    editEnded (field, true);
}

// A click on a part of the field's window that takes no keys (a label, the
// ground of a page) would leave the keyboard in the field; the click ends the
// edit as leaving the field does. Clicks on a component that takes the keys
// have moved them already, and a pop-up (the field's own menu) is another
// window.
void TextFieldKeys::mouseDown (const juce::MouseEvent& e)
{
    auto* field = watched.getComponent();
    auto* clicked = e.eventComponent;

    if (field == nullptr || clicked == nullptr || ! field->hasKeyboardFocus (true) || clicked == field || field->isParentOf (clicked)
        || clicked->getTopLevelComponent() != field->getTopLevelComponent())
        return;

    sendKeyboardHome (*field);
}

// The field's own listeners take its text as they do on Return or on losing
// the keyboard; this only moves the keyboard.
void TextFieldKeys::editEnded (juce::TextEditor& field, bool escaped)
{
    auto* box = field.findParentComponentOfClass<juce::CallOutBox>();

    if (box == nullptr)
    {
        sendKeyboardHome (field);
        return;
    }

    // Escape closes a call-out from its fields as from anywhere in it; after
    // Return the keyboard stays in it, away from the field, until the
    // call-out closes, and then goes back to the window it came from.
    if (escaped)
        box->dismiss();
    else
        sendKeyboardHome (field);

    juce::MessageManager::callAsync ([safeBox = juce::Component::SafePointer<juce::CallOutBox> (box), back = lastOutsideCallOut]
    {
        const auto closing = safeBox == nullptr || ! safeBox->isCurrentlyModal();

        if (auto* c = back.getComponent(); closing && c != nullptr && c->isShowing())
            sendKeyboardHome (*c);
    });
}
