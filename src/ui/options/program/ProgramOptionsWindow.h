#pragma once

#include "ui/options/OptionsDialog.h"

class DataModule;

// The program's preferences: "General", "Messages", "Global Snapshots" and
// "Auto Save". Every control writes its key of the settings store as the
// user changes it; each opening builds fresh pages that show the stored
// values. Message thread.
class ProgramOptionsWindow : public OptionsDialog
{
public:
    explicit ProgramOptionsWindow (DataModule*);
    ~ProgramOptionsWindow() override;

    JUCE_DECLARE_NON_COPYABLE (ProgramOptionsWindow)
};
