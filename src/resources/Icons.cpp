#include "resources/Icons.h"
#include "resources/EmbeddedIcons.h"

#include <map>

namespace
{
// Every icon parsed once, on first use; callers get copies. A window of many
// buttons (a chain strip has eight per plug-in) would otherwise parse the
// same SVG text again for each of them. Deleted with the framework's other
// shut-down objects, while the message manager still exists: drawables are
// components.
class ParsedIcons : public juce::DeletedAtShutdown
{
public:
    ~ParsedIcons() override { clearSingletonInstance(); }

    const juce::Drawable* find (const juce::String& name)
    {
        const auto key = name.toStdString();
        const auto known = parsed.find (key);

        if (known != parsed.end())
            return known->second.get();

        std::unique_ptr<juce::Drawable> drawable;

        for (const auto& icon : EmbeddedIcons::all())
            if (name == icon.name)
                drawable = juce::Drawable::createFromImageData (icon.data, icon.size);

        // An unknown name is remembered too, as null.
        return parsed.emplace (key, std::move (drawable)).first->second.get();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ParsedIcons)

private:
    std::map<std::string, std::unique_ptr<juce::Drawable>> parsed;
};

JUCE_IMPLEMENT_SINGLETON (ParsedIcons)
} // namespace

namespace Icons
{
const juce::Drawable* get (const juce::String& name)
{
    return ParsedIcons::getInstance()->find (name);
}

std::unique_ptr<juce::Drawable> create (const juce::String& name)
{
    if (auto* drawable = get (name))
        return drawable->createCopy();

    return nullptr;
}

std::unique_ptr<juce::Drawable> createInColour (const juce::String& name, juce::Colour colour)
{
    auto drawable = create (name);

    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::white, colour);

    return drawable;
}

juce::Image createImage (const juce::String& name, int width, int height)
{
    auto* drawable = get (name);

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
