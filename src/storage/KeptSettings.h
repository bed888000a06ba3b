#pragma once

#include "storage/SettingsWrites.h"

// Where a quit keeps the settings files it could not write (the settings
// folder read-only or full): a folder of this user's in the temporary folder,
// one per settings folder, holding each file under its own name, as it was
// to be written, so that the user may also put it in place by hand, and a
// list ("quits.xml") naming the files, why they could not be written and the
// runs whose quits kept them. The next start that can write the settings
// folder puts them back there before it reads any of them. Message thread.
namespace KeptSettings
{
juce::File getFolder();

// Keeps the files (those of the settings folder) there, beside what an
// earlier quit kept of other files, and names the quitting run; false with
// the reason when that failed.
bool keep (const std::vector<SettingsWrites::Unwritten>&, const juce::String& quitOf, juce::String& error);

// Why the quit of that run could not write its settings, when the folder
// names that quit as one that kept them; empty otherwise.
juce::String findQuit (const juce::String& run);

struct TakenBack
{
    juce::StringArray files; // put back into the settings folder
    juce::String failure; // why a quit had kept them
    juce::StringArray left; // could not be put back, and stay kept
    juce::String error; // why not
};

// Puts every kept file back into the settings folder; what could not be put
// back stays kept. Nothing when nothing is kept.
TakenBack takeBack();
} // namespace KeptSettings
