#pragma once

#include "project/KsProject.h"
#include "project/files/ProjectStream.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// Holds the project's changed mark to what a save would write, before every
// step a user takes in the test and at its end: the mark is set exactly when
// a save now would write another show than the one last saved or loaded.
// Left aside is what differs each time an unchanged show is written (ids and
// times of the captures a save makes), what a running transport reports of
// itself, and what looking at the show moves: the windows of the view sets
// and the layout of the window as the rig's current state holds them, which
// a save keeps as they stand but which ask for no save. What the show does while it plays changes the rig without a
// mark: the rig as it stands when it ended playing is the reference from
// then on. Nothing is judged while the project's own work (a close, a load)
// or the show's playing runs.
class ShowChangeCheck
{
public:
    explicit ShowChangeCheck (KsProject& p) : project (p)
    {
        takeReference();
        ui::setUserStepCheck ([this] { check(); });
    }

    ~ShowChangeCheck() { ui::setUserStepCheck (nullptr); }

    void check()
    {
        if (project.isBusyWithOwnWork())
            return;

        const auto marked = project.hasUnsavedChangesNow();

        if (savedCount != project.getSavedCount() || playedCount != project.getPlayedCount())
            return takeReference();

        const auto now = showOf (project.createProjectTree (false));
        const auto difference = firstDifference (reference, now, reference.getType().toString());

        if (difference.isNotEmpty())
            sawDifference = true;

        if (difference.isNotEmpty() && ! marked)
            ADD_FAILURE() << "the show changed without being marked changed: " << difference;
        else if (marked && ! markedAtReference && ! sawDifference)
            ADD_FAILURE() << "the show is marked changed, but a save would write what was last saved or loaded";
    }

    // What a save writes, without what changes by itself.
    static juce::ValueTree showOf (const juce::ValueTree& stream)
    {
        auto show = ProjectStream::showOf (stream);
        show.getChildWithName ("TempoAndSync").removeProperty ("Playing", nullptr);

        auto state = show.getChildWithName ("GlobalSnapshot");

        for (auto part : state)
            part.removeProperty ("Playing", nullptr);

        state.removeChild (state.getChildWithName ("Workspace"), nullptr);

        for (auto viewSet : show.getChildWithName ("WindowManager"))
            viewSet.removeAllChildren (nullptr);

        return show;
    }

    // The path to the first property or child where the trees differ, empty
    // when they hold the same.
    static juce::String firstDifference (const juce::ValueTree& a, const juce::ValueTree& b, const juce::String& path)
    {
        if (a.getType() != b.getType())
            return path + " became " + b.getType().toString();

        for (int i = 0; i < juce::jmax (a.getNumProperties(), b.getNumProperties()); ++i)
            for (const auto& name : { a.getPropertyName (i), b.getPropertyName (i) })
                if (name.isValid() && ! (a.hasProperty (name) && b.hasProperty (name) && a[name] == b[name]))
                    return path + " " + name.toString() + ": \"" + a[name].toString() + "\" became \"" + b[name].toString() + "\"";

        if (a.getNumChildren() != b.getNumChildren())
            return path + ": " + juce::String (a.getNumChildren()) + " children became " + juce::String (b.getNumChildren());

        for (int i = 0; i < a.getNumChildren(); ++i)
        {
            const auto child = a.getChild (i);
            const auto inner = firstDifference (child, b.getChild (i), path + "/" + child.getType().toString() + "[" + juce::String (i) + "]");

            if (inner.isNotEmpty())
                return inner;
        }

        return {};
    }

private:
    void takeReference()
    {
        reference = showOf (project.createProjectTree (false));
        markedAtReference = project.hasUnsavedChangesNow();
        savedCount = project.getSavedCount();
        playedCount = project.getPlayedCount();
        sawDifference = false;
    }

    KsProject& project;
    juce::ValueTree reference;
    bool markedAtReference = false;
    bool sawDifference = false; // since the reference: a mark may stay when an edit is undone by hand
    int savedCount = 0, playedCount = 0;
};
