#include "storage/SafeValueTreeFile.h"
#include "storage/ValueTreeStream.h"

#include <cstdint>
#include <cstring>

// Feeds arbitrary bytes to the safe binary value-tree reader. Besides the
// sanitizers' own findings it checks two promises: a refused stream always
// comes with a reason, and a stream the checker passes is consumed by the
// framework's reader to its last byte, no further and no less (so the
// checker's idea of the format is the framework's), and what the framework
// writes back passes the checker again. The program's own builder, which
// reads files, makes the tree the framework makes.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String error;
    const auto tree = SafeValueTreeFile::readFromData (data, size, error);

    if (! tree.isValid())
    {
        if (error.isEmpty())
            __builtin_trap();

        return 0;
    }

    juce::MemoryInputStream in (data, size, false);
    juce::ValueTree::readFromStream (in);

    if ((size_t) in.getPosition() != size)
        __builtin_trap();

    juce::MemoryOutputStream out;
    tree.writeToStream (out);

    ValueTreeStream::Bytes bytes (data, size);
    juce::String buildError;
    const auto built = ValueTreeStream::build (bytes, {}, buildError);
    juce::MemoryOutputStream builtOut;
    built.writeToStream (builtOut);

    if (! built.isValid() || builtOut.getMemoryBlock() != out.getMemoryBlock())
        __builtin_trap();

    juce::String rewrittenError;
    const auto reread = SafeValueTreeFile::readFromData (out.getData(), out.getDataSize(), rewrittenError);

    // Compared as bytes: the framework's value comparison finds an infinite
    // or NaN double unequal to itself.
    juce::MemoryOutputStream again;
    reread.writeToStream (again);

    if (! reread.isValid() || again.getMemoryBlock() != out.getMemoryBlock())
        __builtin_trap();

    return 0;
}
