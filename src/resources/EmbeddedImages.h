#pragma once

#include "resources/EmbeddedFile.h"

#include <vector>

// The pictures of src/resources/images (cmake/EmbedFiles.cmake writes the
// definition).
namespace EmbeddedImages
{
using File = EmbeddedFile;

const std::vector<File>& all();
} // namespace EmbeddedImages
