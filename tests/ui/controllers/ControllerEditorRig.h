#pragma once

#include "control/ControllerRig.h"
#include "control/ProgramActionControl.h"
#include "support/UiTestHarness.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "ui/controllers/map/ControllerMapTree.h"
#include "ui/controllers/map/ControllerMapTreeItem.h"

#include <gtest/gtest.h>

// The controller rig with what the map editors list: a chain holding the
// VST3 gain plug-in, the program's commands as program actions, and a
// controller of two knobs and a button. Questions the editors ask are
// answered by the test through the seams it sets here.
struct ControllerEditorRig : ControllerRig
{
    // The program commands the actions offer: save and open the project.
    struct Commands : juce::ApplicationCommandTarget
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.addArray ({ 0x2001, 0x2002 }); }

        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo (id == 0x2001 ? "Save Project" : "Open Project", "", "General", 0);
        }

        bool perform (const InvocationInfo&) override { return true; }
    };

    ControllerEditorRig()
    {
        chain = makeChain ("Vox");
        gain = addGain (chain.get());
        manager().setProgramActions (&actions);
        controller = &addController (2);
        controller->setName ("Desk");
        knob = controller->getControl (0);
        otherKnob = controller->getControl (1);
        button = controller->addNewControl (KsControl::button);
        knob->setName ("Knob 1");
        otherKnob->setName ("Knob 2");
        button->setName ("Pad");

        previousQuestion = ProjectDialogs::askQuestion;
        ProjectDialogs::askQuestion = [this] (const juce::String& title, const juce::String&) {
            questions.add (title);
            return answer;
        };
    }

    ~ControllerEditorRig()
    {
        manager().setProgramActions (nullptr);
        ProjectDialogs::askQuestion = previousQuestion;
    }

    juce::String gainId() { return gain->getControllableId(); }
    juce::String chainId() { return chain->getControllableId(); }

    void markSaved()
    {
        ui::pumpMessages (20);
        const auto file = juce::File::createTempFile (".rack2");
        EXPECT_TRUE (data->getProject()->doSaveProject (file, true, false));
        file.deleteFile();
    }

    bool projectChanged() { return data->getProject()->hasUnsavedChanges(); }

    Commands commands;
    ProgramActionControl actions { commands, [] (int) {}, &manager() };
    std::shared_ptr<ProcessorChain> chain;
    std::shared_ptr<PluginContainer> gain;
    TestController* controller = nullptr;
    KsControl* knob = nullptr;
    KsControl* otherKnob = nullptr;
    KsControl* button = nullptr;
    std::function<bool (const juce::String&, const juce::String&)> previousQuestion;
    juce::StringArray questions;
    bool answer = true;
};

// The rows of a map tree by their names, depth first.
inline ControllerMapTreeItem* findRow (juce::TreeViewItem* item, const juce::String& name)
{
    if (item == nullptr)
        return nullptr;

    if (auto* row = dynamic_cast<ControllerMapTreeItem*> (item); row != nullptr && row->getParameterName() == name)
        return row;

    for (int i = 0; i < item->getNumSubItems(); ++i)
        if (auto* found = findRow (item->getSubItem (i), name))
            return found;

    return nullptr;
}

inline ControllerMapTreeItem* findRow (ControllerMapTree& tree, const juce::String& name)
{
    return findRow (tree.getRootItem(), name);
}

// A left click at the point, with the modifier keys given.
inline juce::MouseEvent leftClick (juce::Point<float> at, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods.withFlags (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, nullptr, nullptr, now, at, now, 1, false);
}

// A left click on the row at x (from the row's indented start).
inline void clickRow (ControllerMapTreeItem& row, float x, juce::ModifierKeys mods = {})
{
    row.itemClicked (leftClick ({ x, 12.0f }, mods));
}

// The call-outs on the desktop that show a component of type T.
template<typename T>
T* openCallOutContent()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
            if (auto* found = ui::findChild<T> (*box))
                return found;

    return nullptr;
}

// The parameter rows of a controllable, depth first.
inline void collectLeaves (juce::TreeViewItem* item, const juce::String& controllableId, juce::Array<ControllerMapTreeItem*>& leaves)
{
    for (int i = 0; item != nullptr && i < item->getNumSubItems(); ++i)
    {
        auto* row = static_cast<ControllerMapTreeItem*> (item->getSubItem (i));

        if (row->getNumSubItems() == 0 && row->getControllableId() == controllableId)
            leaves.add (row);

        collectLeaves (row, controllableId, leaves);
    }
}

inline ControllerMapTreeItem* parameterRow (ControllerMapTree& tree, const juce::String& controllableId, int index)
{
    juce::Array<ControllerMapTreeItem*> leaves;
    collectLeaves (tree.getRootItem(), controllableId, leaves);
    return leaves[index];
}
