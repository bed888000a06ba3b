#pragma once

#include <cstddef>
#include <vector>

// The SVG files of src/resources/icons, turned into byte arrays at build time
// (cmake/EmbedFiles.cmake writes the definition).
namespace EmbeddedIcons
{
struct File
{
    const char* name;
    const void* data;
    size_t size;
};

const std::vector<File>& all();
} // namespace EmbeddedIcons
