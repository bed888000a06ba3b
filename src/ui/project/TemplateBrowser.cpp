/*
 * Fills and draws the template list of the "New Project" dialog. A directory list scans the folder
 * on a background thread and reports changes; each report makes changeListenerCallback rebuild a
 * value tree with one child per row. The list box reads that tree through getNumRows and
 * paintListBoxItem, and row index and child index are the same, so a selected row leads straight
 * to its path. The buttons only end the modal state; the choice itself is read through
 * getSelectedTemplatePath.
 */
#include "ui/project/TemplateBrowser.h"
#include "project/KsProject.h"
#include "project/files/ProjectStream.h"
#include "storage/RegularFile.h"
#include "ui/project/TemplateDialogLabels.h"
#include "ui/toolkit/looks/UiColours.h"

TemplateBrowser::TemplateBrowser (const juce::File& templatesFolder)
{
    newButton.setButtonText ("New Project");
    cancelButton.setButtonText ("Cancel");

    for (auto* button : { &newButton, &cancelButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (listBox);
    templatedialogs::setUpLabel (projectLabel, 24.0f, { 4, 2, 164, 24 });
    templatedialogs::setUpLabel (tempLabel, 15.0f, { 4, 32, 150, 24 });
    addAndMakeVisible (projectLabel);
    addAndMakeVisible (tempLabel);
    // Calls resized at once, before the directory list exists; resized may therefore touch only
    // the buttons and the list box.
    setSize (400, 400);

    searchThread = std::make_unique<juce::TimeSliceThread> ("TemplateSearchThread");
    directoryList = std::make_unique<juce::DirectoryContentsList> (nullptr, *searchThread);
    directoryList->addChangeListener (this);
    // Files only, no subfolders as entries. The scan begins once the thread is started below.
    directoryList->setDirectory (templatesFolder, false, true);
    searchThread->startThread();

    listBox.setModel (this);
    listBox.setRowHeight (48);
    // Called by hand so that "Empty Project" is listed at once, even if the folder is empty and no
    // change is ever reported.
    changeListenerCallback (directoryList.get());
}

TemplateBrowser::~TemplateBrowser()
{
    listBox.setModel (nullptr);
    // The thread stops before the list it works for is taken down, and the list goes before the
    // thread, because it holds a reference to it and signs off from it when destroyed.
    searchThread->stopThread (500);
    directoryList->removeChangeListener (this);
    directoryList.reset();
    searchThread.reset();
}

juce::String TemplateBrowser::getSelectedTemplatePath() const
{
    // The row is -1 with no selection. Row 0 is "Empty Project", whose stored path is empty, so
    // both cases return an empty string.
    const int row = listBox.getSelectedRow();
    return row >= 0 ? templateList.getChild (row)["Path"].toString() : juce::String();
}

int TemplateBrowser::getNumRows() { return templateList.getNumChildren(); }

void TemplateBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    templateList = juce::ValueTree ("templateList");

    juce::ValueTree empty ("template");
    empty.setProperty ("Name", "Empty Project", nullptr);
    empty.setProperty ("Path", juce::String(), nullptr);
    templateList.appendChild (empty, nullptr);

    // Skipped files leave no gap, so file i is not always row i + 1.
    for (int i = 0; i < directoryList->getNumFiles(); ++i)
    {
        const auto file = directoryList->getFile (i);

        // A file the project reader would refuse unread (too large, or a pipe
        // or device) can never be opened as a template.
        if (! RegularFile::isRegular (file) || file.getSize() > ProjectStream::maxFileBytes)
            continue;

        juce::ValueTree row ("template");
        KsProject::readProjectTree (file, row);
        // Set after the file has been read into the row, so properties of the same names stored in
        // the file cannot replace the real name and path.
        row.setProperty ("Name", file.getFileNameWithoutExtension(), nullptr);
        row.setProperty ("Path", file.getFullPathName(), nullptr);
        templateList.appendChild (row, nullptr);
    }

    listBox.updateContent();
    // The number of rows may be unchanged while their texts differ, so the box is redrawn in any
    // case.
    listBox.repaint();
}

void TemplateBrowser::resized()
{
    // At 400 x 400 the buttons span x 155 to 319 and 319 to 397 from y 345, and the list ends at y
    // 336, 9 px above them.
    newButton.setBounds (getWidth() - 245, getHeight() - 55, 164, 48);
    cancelButton.setBounds (getWidth() - 81, getHeight() - 55, 78, 48);
    listBox.setBounds (2, 56, getWidth() - 4, getHeight() - 120);
}

void TemplateBrowser::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff313131)); }

namespace
{
// A row shows one line, and no glyph is narrower than a pixel: the rest of a
// text is cut before it is laid out, since laying out costs time and memory
// in proportion to the whole text, and a file's description may be as long
// as its author liked.
juce::String textForRow (const juce::var& stored, int width)
{
    return stored.toString().substring (0, juce::jmax (0, width));
}
} // namespace

void TemplateBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A row beyond the list gives an invalid tree, whose properties read as empty texts.
    const auto entry = templateList.getChild (row);

    g.fillAll (juce::Colour (0xff3c3c3c));
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, width, height, 1);

    // Half transparent and drawn after the frame, so it tints the frame as well.
    if (selected)
        g.fillAll (UiColours::selection.withAlpha ((juce::uint8) 0x80));

    g.setColour (selected ? juce::Colours::black : juce::Colours::white);
    g.setFont (20.0f);
    g.drawFittedText (textForRow (entry["Name"], width), 8, 4, width - 3, height / 2, juce::Justification::centredLeft, 1, 0.8f);

    g.setColour (juce::Colour (selected ? 0xff0f0f0f : 0xff969696));
    g.setFont (13.0f);
    g.drawFittedText (textForRow (entry["description"], width), 8, height / 2, width - 3, height / 2, juce::Justification::centredLeft, 1, 0.8f);
}

void TemplateBrowser::buttonClicked (juce::Button* button)
{
    templatedialogs::endModal (*this, button == &newButton ? 1 : 0);
}
