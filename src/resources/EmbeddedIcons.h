#pragma once

#include "resources/EmbeddedFile.h"

#include <vector>

// The SVG files of src/resources/icons (cmake/EmbedFiles.cmake writes the
// definition).
namespace EmbeddedIcons
{
using File = EmbeddedFile;

const std::vector<File>& all();
} // namespace EmbeddedIcons
