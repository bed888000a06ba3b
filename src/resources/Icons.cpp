#include "resources/Icons.h"
#include "resources/EmbeddedIcons.h"

namespace Icons
{
std::unique_ptr<juce::Drawable> create (const juce::String& name)
{
    for (const auto& icon : EmbeddedIcons::all())
        if (name == icon.name)
            return juce::Drawable::createFromImageData (icon.data, icon.size);

    return nullptr;
}

juce::Image createImage (const juce::String& name, int width, int height)
{
    auto drawable = create (name);

    if (drawable == nullptr || width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

juce::StringArray getNames()
{
    juce::StringArray names;

    for (const auto& icon : EmbeddedIcons::all())
        names.add (icon.name);

    return names;
}
} // namespace Icons
