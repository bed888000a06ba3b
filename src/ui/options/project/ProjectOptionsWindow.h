#pragma once

#include "ui/options/OptionsDialog.h"

class DataModule;
class KsProject;

// The open project's own settings: "General" (the solo mode) and "Midi" (the
// MIDI clock the transport follows). They are written into the model at
// once and saved with the project. Message thread.
class ProjectOptionsWindow : public OptionsDialog
{
public:
    ProjectOptionsWindow (KsProject*, DataModule*);
    ~ProjectOptionsWindow() override;

private:
    KsProject* project;

    JUCE_DECLARE_NON_COPYABLE (ProjectOptionsWindow)
};
