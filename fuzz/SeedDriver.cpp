#include "RunFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The main of a fuzz target built as a plain program (any compiler, no
// libFuzzer): runs the target once over every file given, or every file in
// every folder given, in name order. The ordinary build makes each target
// this way and its tests run them over their seeds, so a target that no
// longer builds, links or runs fails there rather than the next time someone
// fuzzes.
//
// The targets' settings, work and temporary files go to folders of the run's
// own (HOME and TMPDIR point to one), removed at the end however the run ends. The targets keep
// their rig for the whole process, as under libFuzzer, so the process ends
// without tearing it down.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" __attribute__ ((weak)) int LLVMFuzzerInitialize (int* argc, char*** argv);

namespace
{
std::vector<std::filesystem::path> inputsOf (int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path given (argv[i]);

        if (std::filesystem::is_directory (given))
        {
            std::vector<std::filesystem::path> files;

            for (const auto& entry : std::filesystem::directory_iterator (given))
                if (entry.is_regular_file())
                    files.push_back (entry.path());

            std::sort (files.begin(), files.end());
            inputs.insert (inputs.end(), files.begin(), files.end());
        }
        else
        {
            inputs.push_back (given);
        }
    }

    return inputs;
}
} // namespace

int main (int argc, char** argv)
{
    const auto inputs = inputsOf (argc, argv);

    if (inputs.empty())
    {
        std::fprintf (stderr, "usage: %s <seed file or folder>...: no inputs found\n", argv[0]);
        return 2;
    }

    // The targets' temporary files go with it as well.
    const auto folder = makeRunFolder ("seeds");
    setenv ("HOME", folder.c_str(), 1);
    setenv ("TMPDIR", folder.c_str(), 1);

    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize (&argc, &argv);

    auto status = 0;

    for (const auto& input : inputs)
    {
        std::ifstream in (input, std::ios::binary);

        if (! in)
        {
            std::fprintf (stderr, "cannot read %s\n", input.c_str());
            status = 1;
            continue;
        }

        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::printf ("%s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush (stdout);
        LLVMFuzzerTestOneInput (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size());
    }

    removeRunFolders();
    std::printf ("%zu inputs run\n", inputs.size());
    std::fflush (stdout);
    std::_Exit (status);
}
