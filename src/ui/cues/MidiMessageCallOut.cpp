/*
 * Opens a message editor in a call-out box over the kept copy, and undoes that in close. The box
 * owns the editor; the safe pointers here turn null when either is destroyed, so close still works
 * after the user has dismissed the box.
 */
#include "ui/cues/MidiMessageCallOut.h"

#include "ui/cues/MidiMessageEditor.h"

void MidiMessageCallOut::open (const juce::MidiMessage& original, juce::Rectangle<int> screenArea, juce::ChangeListener* changeListener)
{
    close();
    message = original;
    listener = changeListener;

    auto opened = std::make_unique<MidiMessageEditor>();
    opened->setMessage (&message);

    if (listener != nullptr)
        opened->addChangeListener (listener);

    editor = opened.get();
    box = &juce::CallOutBox::launchAsynchronously (std::move (opened), screenArea, nullptr);
}

void MidiMessageCallOut::close()
{
    if (auto* open = editor.getComponent())
    {
        if (listener != nullptr)
            open->removeChangeListener (listener);

        // dismiss closes the box later, so the editor would go on pointing at the copy unless it
        // lets go here.
        open->setMessage (nullptr);
    }

    if (auto* openBox = box.getComponent())
        openBox->dismiss();

    editor = nullptr;
    box = nullptr;
    listener = nullptr;
}

MidiMessageEditor* MidiMessageCallOut::getEditor() const { return editor.getComponent(); }
juce::CallOutBox* MidiMessageCallOut::getBox() const { return box.getComponent(); }
