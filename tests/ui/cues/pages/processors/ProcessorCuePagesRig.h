#pragma once

#include "ui/panels/AudioRoutingRig.h" // answerMenu
#include "ui/panels/MidiPanelRig.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"

#include <stdexcept>

// Cue pages on a data module with the VST3 test plug-ins (gain, side chain,
// MIDI), the suite's in-process MIDI ports ("Keys", "Pads" in; "Synth",
// "Lights" out) and the test audio device (two inputs, two outputs).
struct ProcessorCuePagesRig : MidiPanelRig
{
    ProcessorCuePagesRig() { savedAnswer = ProjectDialogs::askYesNoCancel; }

    ~ProcessorCuePagesRig() override
    {
        juce::ModifierKeys::currentModifiers = {};
        juce::PopupMenu::dismissAllActiveMenus();
        ProjectDialogs::askYesNoCancel = savedAnswer;
    }

    KsProject& project() { return *data().getProject(); }

    // Saves the project to a file of its own, so that the next edit is the
    // only unsaved change.
    void saveProject()
    {
        ui::pumpMessages (30);
        ASSERT_TRUE (project().doSaveProject (projectFile.getFile(), true, false));
        ASSERT_FALSE (project().hasUnsavedChanges());
    }

    // Lets the cue's and the patch's change messages arrive.
    void settle() { ui::pumpMessages (30); }

    juce::TemporaryFile projectFile { ".rack2" };
    std::function<ProjectDialogs::Answer (const juce::String&, const juce::String&)> savedAnswer;
};

template <typename T>
T& namedIn (juce::Component& page, const juce::String& name)
{
    auto* found = childNamed<T> (page, name);
    EXPECT_NE (found, nullptr) << name;

    if (found == nullptr)
        throw std::runtime_error ("no child " + name.toStdString());

    return *found;
}

// The item texts of a menu, a tick shown as " *".
inline juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSectionHeader && ! it.getItem().isSeparator)
            texts.add (it.getItem().text + (it.getItem().isTicked ? " *" : ""));

    return texts;
}
