#pragma once

#include "app/main/AppServices.h"
#include "app/main/UiComponent.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectRig.h"
#include "support/TemporarySettings.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// A data module with its cue list manager running and, when asked, the main
// component built on it as the application builds it (without a window), so
// the pages find the view sets, workspaces and maps where the program has
// them.
struct CuePagesRig
{
    explicit CuePagesRig (bool withMainComponent = false)
    {
        previousManager = commandManager;
        commandManager = &commands;
        user.closeAnswer = projecttest::Answer::no;

        if (withMainComponent)
            ui = std::make_unique<UiComponent> (data);

        manager().startProcessing();
    }

    ~CuePagesRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        manager().reset();
        ui.reset();
        data = nullptr;
        commandManager = previousManager;
        ui::pumpMessages (20);
    }

    CueListManager& manager() const { return *data->getCueListManager(); }

    // The project as just saved, once what the set-up announced has arrived:
    // from here on, only the page's edits mark it changed.
    void markSaved()
    {
        ui::pumpMessages (30);
        juce::String error;
        ASSERT_TRUE (data->getProject()->writeProject (projectFile.getFile(), true, false, error)) << error;
        ASSERT_FALSE (projectChanged());
    }

    bool projectChanged() const { return data->getProject()->hasUnsavedChanges(); }

    // A cue appended to the group and numbered after its place.
    template <typename CueType>
    CueType* add (CueGroup& parent, const juce::String& name = {})
    {
        auto* cue = new CueType();
        cue->setName (name);
        cue->setCueNumber (juce::String (parent.getNumChildren() + 1));
        parent.insertCue (cue, parent.getNumChildren(), false);
        return cue;
    }

    juce::TemporaryFile projectFile { ".kst" };
    TemporarySettings settings;
    projecttest::ScriptedUser user;
    juce::ApplicationCommandManager* previousManager = nullptr;
    juce::ApplicationCommandManager commands;
    DataModule::Ptr data { new DataModule (false) };
    std::unique_ptr<UiComponent> ui;
};

// The child of that component name below the component, or null.
inline juce::Component* findNamed (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            return child;

        if (auto* found = findNamed (*child, name))
            return found;
    }

    return nullptr;
}

template <typename T>
T& named (juce::Component& root, const juce::String& name)
{
    auto* found = dynamic_cast<T*> (findNamed (root, name));

    if (found == nullptr)
        throw std::runtime_error (("no child named " + name).toStdString());

    return *found;
}

// The texts of a combo's entries, "-" before a disabled one.
inline juce::StringArray entriesOf (juce::ComboBox& combo)
{
    juce::StringArray texts;

    for (int i = 0; i < combo.getNumItems(); ++i)
        texts.add ((combo.isItemEnabled (combo.getItemId (i)) ? "" : "-") + combo.getItemText (i));

    return texts;
}

// Chooses the combo's entry as the user does (its listeners hear at once) and
// lets what that changes settle.
inline void choose (juce::ComboBox& combo, int id)
{
    combo.setSelectedId (id, juce::sendNotificationSync);
    ui::pumpMessages (20);
}
