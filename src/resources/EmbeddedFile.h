#pragma once

#include <cstddef>

// One file of src/resources turned into a byte array at build time
// (cmake/EmbedFiles.cmake), named by its file name without extension.
struct EmbeddedFile
{
    const char* name;
    const void* data;
    size_t size;
};
