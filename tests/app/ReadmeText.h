#pragma once

#include "support/BuildPaths.h"
#include "ui/dock/DockablePanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <regex>
#include <string>

// The README as a user reads it: its sections, the names it puts in double
// quotes (what the screen shows), the menu paths among them ("View > Cue
// List Panel") and the keys it names (Ctrl+M, F5, Shift+Escape).
namespace readme
{
inline juce::File file() { return juce::File (buildpaths::sourceFolder()).getChildFile ("README.md"); }

// The text of the "## " section with this heading, up to the next one.
inline juce::String section (const juce::String& heading)
{
    const auto text = file().loadFileAsString();
    const auto start = text.indexOf ("\n## " + heading + "\n");

    if (start < 0)
        return {};

    const auto body = text.substring (start + 1);
    const auto end = body.indexOf (4, "\n## ");
    return end < 0 ? body : body.substring (0, end);
}

// The numbered steps of a section ("1. ...", "2. ..."), each with its
// continuation lines.
inline juce::StringArray steps (const juce::String& sectionText)
{
    juce::StringArray found;

    for (const auto& line : juce::StringArray::fromLines (sectionText))
    {
        const auto trimmed = line.trimStart();

        if (line.isNotEmpty() && juce::CharacterFunctions::isDigit (line[0]) && trimmed.contains (". "))
            found.add (trimmed.fromFirstOccurrenceOf (". ", false, false));
        else if (! found.isEmpty() && trimmed.isNotEmpty())
            found.getReference (found.size() - 1) << " " << trimmed;
    }

    return found;
}

// The text with every run of blanks and line breaks read as one blank, as a
// reader reads it.
inline std::string flatten (const juce::String& text)
{
    return std::regex_replace (text.toStdString(), std::regex ("\\s+"), " ");
}

// Every text in double quotes.
inline juce::StringArray quotedNames (const juce::String& text)
{
    juce::StringArray names;
    const auto flat = flatten (text);
    const std::regex quoted ("\"([^\"]+)\"");

    for (std::sregex_iterator it (flat.begin(), flat.end(), quoted), end; it != end; ++it)
        names.add ((*it)[1].str());

    return names;
}

// A quoted menu path split into its menu and item, or an empty pair.
inline std::pair<juce::String, juce::String> menuPath (const juce::String& name)
{
    if (! name.contains (" > "))
        return {};

    return { name.upToFirstOccurrenceOf (" > ", false, false), name.fromFirstOccurrenceOf (" > ", false, false) };
}

// The keys a text names, as written there ("Ctrl+M", "F5", "Shift+Escape").
inline juce::StringArray keys (const juce::String& text)
{
    juce::StringArray found;
    const auto flat = text.toStdString();
    const std::regex key (R"(\b(?:(?:Ctrl|Shift|Alt)\+)*(?:F[0-9]{1,2}|Escape)\b|\b(?:(?:Ctrl|Shift|Alt)\+)+[A-Z0-9]\b)");

    for (std::sregex_iterator it (flat.begin(), flat.end(), key), end; it != end; ++it)
        found.add (it->str());

    return found;
}

// How the README writes a key: modifiers first, "Ctrl+Shift+S", "Alt+Up".
inline juce::String keyText (const juce::KeyPress& key)
{
    juce::String text;
    const auto modifiers = key.getModifiers();

    if (modifiers.isCommandDown())
        text << "Ctrl+";
    if (modifiers.isShiftDown())
        text << "Shift+";
    if (modifiers.isAltDown())
        text << "Alt+";

    const auto code = key.getKeyCode();

    if (code >= juce::KeyPress::F1Key && code <= juce::KeyPress::F12Key)
        return text << "F" << (code - juce::KeyPress::F1Key + 1);

    const std::pair<int, const char*> named[] = { { juce::KeyPress::escapeKey, "Escape" }, { juce::KeyPress::upKey, "Up" },
                                                  { juce::KeyPress::downKey, "Down" },     { juce::KeyPress::leftKey, "Left" },
                                                  { juce::KeyPress::rightKey, "Right" },   { juce::KeyPress::spaceKey, "Space" },
                                                  { juce::KeyPress::returnKey, "Return" },  { juce::KeyPress::deleteKey, "Delete" } };

    for (const auto& [keyCode, name] : named)
        if (code == keyCode)
            return text << name;

    return text << juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code));
}

// The key as xdotool types it: "Ctrl+M" is "ctrl+m", "Shift+Escape" is
// "shift+Escape".
inline juce::String xdotoolKey (const juce::String& written)
{
    auto parts = juce::StringArray::fromTokens (written, "+", "");

    for (int i = 0; i < parts.size(); ++i)
        if (i < parts.size() - 1 || parts[i].length() == 1)
            parts.set (i, parts[i].toLowerCase());

    return parts.joinIntoString ("+");
}

// The key press a written key stands for, through the same spelling.
inline juce::KeyPress keyPress (const juce::String& written)
{
    auto parts = juce::StringArray::fromTokens (written, "+", "");
    const auto last = parts[parts.size() - 1];
    int modifiers = 0;

    for (int i = 0; i < parts.size() - 1; ++i)
        modifiers |= parts[i] == "Ctrl" ? juce::ModifierKeys::commandModifier
                   : parts[i] == "Shift" ? juce::ModifierKeys::shiftModifier
                                         : juce::ModifierKeys::altModifier;

    for (int code : { juce::KeyPress::escapeKey, juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey,
                      juce::KeyPress::rightKey, juce::KeyPress::spaceKey, juce::KeyPress::returnKey, juce::KeyPress::deleteKey })
        if (keyText (juce::KeyPress (code)) == last)
            return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);

    for (int f = 0; f < 12; ++f)
        if (last == "F" + juce::String (f + 1))
            return juce::KeyPress (juce::KeyPress::F1Key + f, juce::ModifierKeys (modifiers), 0);

    return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (last[0]), juce::ModifierKeys (modifiers), 0);
}

// Whether the menu bar of the model holds the path: the menu by its title,
// the item by its text, in a submenu too.
inline bool menuHolds (juce::MenuBarModel& model, const juce::String& menu, const juce::String& item, bool* ticked = nullptr)
{
    const auto index = model.getMenuBarNames().indexOf (menu);

    if (index < 0)
        return false;

    std::function<bool (const juce::PopupMenu&)> holds = [&] (const juce::PopupMenu& popup)
    {
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        {
            const auto& entry = it.getItem();

            if (entry.text == item)
            {
                if (ticked != nullptr)
                    *ticked = entry.isTicked;

                return true;
            }

            if (entry.subMenu != nullptr && holds (*entry.subMenu))
                return true;
        }

        return false;
    };

    return holds (model.getMenuForIndex (index, menu));
}

// Every text a component and its children show: window titles, button and label texts, tooltips,
// tab names, the choices of combo boxes and the panels' titles. A toolbar tool
// that draws only its icon shows its tooltip, not its label; a tooltip shows
// each of its lines, and a label "Name:" shows the name "Name".
inline void collectShownTexts (juce::Component& component, juce::StringArray& texts)
{
    if (! component.isVisible())
        return;

    if (component.isOnDesktop())
        texts.add (component.getName());
    if (auto* button = dynamic_cast<juce::Button*> (&component))
    {
        auto* tool = dynamic_cast<juce::ToolbarItemComponent*> (&component);

        if (tool == nullptr || tool->getStyle() != juce::Toolbar::iconsOnly)
            texts.add (button->getButtonText());
    }
    if (auto* label = dynamic_cast<juce::Label*> (&component))
    {
        texts.add (label->getText());

        if (label->getText().endsWithChar (':'))
            texts.add (label->getText().dropLastCharacters (1));
    }
    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&component))
    {
        texts.add (tip->getTooltip());
        texts.addLines (tip->getTooltip());
    }
    if (auto* panel = dynamic_cast<DockablePanelComponent*> (&component))
        texts.add (panel->getTitle());
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&component))
        for (int i = 0; i < combo->getNumItems(); ++i)
            texts.add (combo->getItemText (i));

    for (auto* child : component.getChildren())
        collectShownTexts (*child, texts);
}
} // namespace readme
