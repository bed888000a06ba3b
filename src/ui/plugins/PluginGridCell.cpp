#include "ui/plugins/PluginGrid.h"

#include "storage/AppSettings.h"
#include "processors/plugins/PluginManager.h"
#include "storage/RegularFile.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// A picture is a few kilobytes; anything far larger is not one, and reading
// it would stall the message thread.
constexpr juce::int64 maxThumbnailBytes = 4 * 1024 * 1024;

juce::String hex (int value)
{
    return juce::String::toHexString ((juce::uint32) value);
}

// A JPEG ends with its end-of-image marker. The decoder hands back a picture
// cut short (the image thread still writing it, a damaged download) with its
// missing rows blank, which would then stand for the plug-in for good; such a
// file counts as no picture yet.
bool isCompleteJpeg (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = (int) data.getSize();

    if (size < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return true; // not a JPEG: its own decoder decides

    // Some writers pad the file after the marker.
    for (int i = size - 2; i >= juce::jmax (2, size - 64); --i)
        if (bytes[i] == 0xff && bytes[i + 1] == 0xd9)
            return true;

    return false;
}

juce::Image readPicture (const juce::File& file)
{
    juce::MemoryBlock data;
    juce::String error;

    if (! RegularFile::read (file, maxThumbnailBytes, data, error) || ! isCompleteJpeg (data))
        return {};

    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

// A colour made lighter keeps its alpha and moves each channel towards white.
juce::Colour lighter (juce::Colour c)
{
    auto channel = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * 0.7142857)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

juce::String badgeIconFor (const juce::String& formatName)
{
    if (formatName == "VST")
        return "PlugFormatVST2";

    if (formatName == "VST3")
        return "PlugFormatVST3";

    if (formatName == "AudioUnit")
        return "PlugFormatAU";

    return {};
}
} // namespace

PluginGrid::PluginGridCell::PluginGridCell (const juce::PluginDescription& d)
    : description (d),
      abbreviation (abbreviate (d.descriptiveName)),
      tint (tintFor (abbreviation, getLookAndFeel()))
{
    setOpaque (true);

    if (const auto icon = badgeIconFor (description.pluginFormatName); icon.isNotEmpty())
    {
        badge = Icons::create (icon);

        if (badge != nullptr)
        {
            // Clicks on the badge are clicks on the cell.
            badge->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (*badge);
        }
    }
}

PluginGrid::PluginGridCell::~PluginGridCell() = default;

juce::String PluginGrid::PluginGridCell::abbreviate (const juce::String& descriptiveName)
{
    return descriptiveName.length() > 5 ? descriptiveName.substring (0, 5) : descriptiveName;
}

juce::Colour PluginGrid::PluginGridCell::tintFor (const juce::String& text, juce::LookAndFeel& look)
{
    // Half of all names hash to a negative key, for which the look has no
    // tint: those keep the default rather than a see-through tile on which the
    // letters would vanish.
    if (auto* halvorn = dynamic_cast<HalvornLookAndFeel*> (&look))
        if (const auto chosen = halvorn->getTintColour (text.hashCode()); ! chosen.isTransparent())
            return chosen;

    return juce::Colour (defaultTint);
}

juce::Array<juce::File> PluginGrid::PluginGridCell::getThumbnailFiles (const juce::PluginDescription& d)
{
    const auto folder = getSettingsFolderFile (PluginManager::thumbnailFolderName);
    const auto format = juce::File::createLegalFileName (d.pluginFormatName);
    const auto nameHash = hex (d.descriptiveName.hashCode());

    // The identifier string holds the plug-in's own name, which may hold any
    // character, a path separator or ".." included: it becomes a plain file
    // name, so it can only name a file of this folder.
    juce::Array<juce::File> files { folder.getChildFile (format + "-" + nameHash + ".jpg"),
                                    folder.getChildFile (juce::File::createLegalFileName (d.createIdentifierString() + ".jpg")),
                                    folder.getChildFile (format + "-" + nameHash + "-" + hex (d.uniqueId) + ".jpg"),
                                    folder.getChildFile (format + "-" + nameHash + "-" + hex (d.deprecatedUid) + ".jpg") };

    files.removeIf ([&folder] (const juce::File& f) { return f.getParentDirectory() != folder; });
    return files;
}

void PluginGrid::PluginGridCell::loadThumbnail()
{
    if (thumbnail.isValid())
        return;

    const auto files = getThumbnailFiles (description);

    for (int i = 0; i < files.size(); ++i)
    {
        const auto& file = files.getReference (i);

        // A link could lead out of the folder; the image thread writes none.
        if (! file.existsAsFile() || file.isSymbolicLink())
            continue;

        // The image thread's own name is shared through the image cache; the
        // others are rare and read afresh.
        if (i == 0)
        {
            const auto key = file.hashCode64();
            thumbnail = juce::ImageCache::getFromHashCode (key);

            if (! thumbnail.isValid())
            {
                thumbnail = readPicture (file);
                juce::ImageCache::addImageToCache (thumbnail, key);
            }
        }
        else
        {
            thumbnail = readPicture (file);
        }

        // A file that does not decode leaves the tile, and is looked at again
        // at the next pass.
        break;
    }

    repaint();
}

void PluginGrid::PluginGridCell::resized()
{
    if (badge != nullptr)
        badge->setTransformToFit ({ (float) getWidth() - 33.0f, (float) getHeight() - 33.0f, 30.0f, 15.0f },
                                  juce::RectanglePlacement::centred);
}

void PluginGrid::PluginGridCell::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto over = isMouseOver (true);

    g.fillAll (over ? lighter (UiColours::panelBackground) : UiColours::panelBackground);

    const juce::Rectangle<int> tile (1, 2, w - 2, h - 19);

    if (thumbnail.isValid())
    {
        g.drawImageWithin (thumbnail, tile.getX(), tile.getY(), tile.getWidth(), tile.getHeight(), juce::RectanglePlacement::centred);
    }
    else
    {
        const auto fill = over ? lighter (tint) : tint;
        g.setColour (fill);
        g.fillRect (tile);
        // Black on most tints; the darkest one takes white.
        g.setColour (ReadableInk::on (fill));
        g.setFont ((float) (h / 4));
        g.drawText (abbreviation, tile, juce::Justification::centred, true);
    }

    g.setColour (UiColours::white);
    g.setFont (15.0f);
    g.drawText (description.descriptiveName, 1, h - 18, w - 2, 17, juce::Justification::centredBottom, true);
}

void PluginGrid::PluginGridCell::mouseEnter (const juce::MouseEvent&)
{
    loadThumbnail();
    repaint();
}

void PluginGrid::PluginGridCell::mouseExit (const juce::MouseEvent&)
{
    repaint();
}
