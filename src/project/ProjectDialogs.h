#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Every question and message the model puts to the user goes through here:
// the project's file operations, the plug-in operations of the data module,
// and the default answers of the engine's, chains' and cue lists' own hooks.
// The question boxes and file choosers are the framework's own by default;
// the name dialog, the template dialogs and the progress window belong to
// the user interface, which fills their hooks at start (ProjectWindows), and
// until then they show nothing and take the answer that changes nothing.
// Whoever runs the model without a user (tests, batch tools) answers them
// here instead. Without a display the defaults show nothing and take the
// answer that changes nothing (no, cancel), so a model that runs headless
// never opens a window. Message thread.
namespace ProjectDialogs
{
enum class Answer
{
    cancel,
    yes,
    no
};

// A box with the question icon and the buttons "Yes", "No" and "Cancel".
extern std::function<Answer (const juce::String& title, const juce::String& message)> askYesNoCancel;

// A box with the information icon and the buttons "Yes" and "No": true on "Yes".
extern std::function<bool (const juce::String& title, const juce::String& message)> askYesNo;

// A box with the question icon and the buttons "Yes" and "No": true on "Yes".
extern std::function<bool (const juce::String& title, const juce::String& message)> askQuestion;

// A box with the question icon and the buttons "OK" and "Cancel": true on OK.
extern std::function<bool (const juce::String& title, const juce::String& message)> confirm;

// A box with the warning icon and the buttons "OK" and "Cancel", for a step
// that cannot be undone: true on OK.
extern std::function<bool (const juce::String& title, const juce::String& message)> confirmWarning;

// A warning box that waits for the user.
extern std::function<void (const juce::String& title, const juce::String& message)> warn;

// A warning that nothing waits for: safe from a timer, a cue action or a
// load, where a modal box would stop the show until someone clicks it.
extern std::function<void (const juce::String& title, const juce::String& message)> notify;

// A notice that holds nothing, for what the user must learn of while a show
// runs (a port in use, an address this computer did not allow): a line in the
// program's notice window, which stands in front without taking the keyboard,
// so that the menus and the GO keys still answer. tell writes it to the debug
// log and shows it through showNotice, which the program installs; until then
// (the program's window being built, tests, the model alone) only the log has
// it, and it waits, unless taken back meanwhile, for showUntoldNotices.
extern std::function<void (const juce::String& title, const juce::String& message)> showNotice;
void tell (const juce::String& title, const juce::String& message);
void showUntoldNotices();

// Takes back what tell said under the same title and words, once the fault it
// told of is mended (the port listens after all): a notice never keeps telling
// of what no longer holds. withdrawNotice is installed with showNotice.
extern std::function<void (const juce::String& title, const juce::String& message)> withdrawNotice;
void untell (const juce::String& title, const juce::String& message);

// The one notice under a title that tells the state holding now: what stood
// (told) is taken back when message differs, message is told unless it is
// empty, and told becomes it. Telling the same again does nothing.
void retell (const juce::String& title, juce::String& told, const juce::String& message);

// Native file choosers starting in a folder, with a pattern such as
// "*.rack2;*.RACK2"; the one for saving warns before an existing file is
// overwritten. juce::File() means the user cancelled.
extern std::function<juce::File (const juce::String& title, const juce::File& start, const juce::String& pattern)> chooseFileToSave;
extern std::function<juce::File (const juce::String& title, const juce::File& start, const juce::String& pattern)> chooseFileToOpen;

// The name dialog: true on OK, with the typed name written back.
extern std::function<bool (const juce::String& title, const juce::String& label, juce::String& name)> askName;

// Asks through askName as it stands at the time of the call (false while it
// is empty): the default of the other parts' name hooks, so that they follow
// the dialog the interface installs after they were made.
bool askNameNow (const juce::String& title, const juce::String& label, juce::String& name);

// The template chooser of "New Project": true on OK, with the chosen
// template written back (juce::File() for an empty project).
extern std::function<bool (const juce::File& templatesFolder, juce::File& chosen)> chooseTemplate;

// The "New Template" dialog: true on OK, with the name and the description
// written back.
extern std::function<bool (juce::String& name, juce::String& description)> askTemplate;

// The progress window of a long operation, showing the step it is at; an
// empty step hides it. Without a display it shows nothing.
extern std::function<void (const juce::String& step)> showProgress;

// The progress window, its bar showing how much of the step is done (0 to 1).
extern std::function<void (const juce::String& step, double done)> showProgressDone;

// Whether the defaults have a screen to show their windows on.
bool canShowDialogs();

// Whether a name typed for a project or a template can become a file of its
// folder: not empty, no folder separator of any system, no "..".
bool isUsableFileName (const juce::String& name);

// The file a save chooser's answer stands for, ending in the extension
// (".rack2"): the chooser takes a name as typed, and the open choosers list
// only files with the extension, so a name without it gets it. The chooser
// asked before replacing the name as typed, not the one with the extension:
// a file already there under that name is replaced only when the user says
// so (askQuestion, under the title). juce::File() when the user cancelled.
juce::File withExtension (const juce::File& chosen, const juce::String& extension, const juce::String& title);
} // namespace ProjectDialogs
