// The framework's own file browser (the project, snapshot and controller
// choosers where no desktop chooser is installed) in the program's look: its
// list is dark, its dialog light, and every text on either must stay readable.

#include "ui/toolkit/looks/KestrumLook.h"
#include "ui/toolkit/looks/ReadableInk.h"

void KestrumLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                             const juce::String& filename, juce::Image* icon,
                                             const juce::String& fileSizeDescription,
                                             const juce::String& fileTimeDescription, bool isDirectory,
                                             bool isItemSelected, int, juce::DirectoryContentsDisplayComponent& list)
{
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    auto colour = [&] (int id) { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };

    if (isItemSelected)
        g.fillAll (colour (juce::DirectoryContentsDisplayComponent::highlightColourId));

    const int x = 32;

    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, x - 4, height - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    else if (auto* image = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        image->drawWithin (g, { 2.0f, 2.0f, x - 4.0f, (float) height - 4.0f },
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    const auto ink = colour (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                            : juce::DirectoryContentsDisplayComponent::textColourId);
    g.setColour (ink);
    g.setFont ((float) height * 0.7f);

    // Size and date in the name's own ink: the framework draws them dark grey,
    // which vanishes on a dark list.
    if (width > 450 && ! isDirectory)
    {
        const auto sizeX = juce::roundToInt ((float) width * 0.7f);
        const auto dateX = juce::roundToInt ((float) width * 0.8f);

        g.drawFittedText (filename, x, 0, sizeX - x, height, juce::Justification::centredLeft, 1);
        g.setFont ((float) height * 0.5f);
        g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
        g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
        return;
    }

    g.drawFittedText (filename, x, 0, width - x, height, juce::Justification::centredLeft, 1);
}

juce::Button* KestrumLook::createFileBrowserGoUpButton()
{
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrow;
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    juce::DrawablePath image;
    image.setFill (ReadableInk::on (findColour (juce::TextButton::buttonColourId)));
    image.setPath (arrow);
    button->setImages (&image);
    return button;
}

void KestrumLook::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                     juce::DirectoryContentsDisplayComponent* list,
                                                     juce::FilePreviewComponent* preview, juce::ComboBox* pathBox,
                                                     juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    HalvornLookAndFeel::layoutFileBrowserComponent (browser, list, preview, pathBox, filenameBox, goUpButton);

    // The browser paints no background of its own: the caption of the name
    // box stands on the dialog's (an alert window's), not on the dark panels
    // the labels' default ink is made for.
    const auto ink = ReadableInk::on (browser.findColour (juce::AlertWindow::backgroundColourId));

    for (auto* child : browser.getChildren())
        if (auto* caption = dynamic_cast<juce::Label*> (child))
            caption->setColour (juce::Label::textColourId, ink);
}
