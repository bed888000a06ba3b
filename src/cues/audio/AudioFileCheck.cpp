/*
 * Opens an audio file for reading only once its claims have held up against its real size. The
 * header is walked on a plain stream first, then the framework builds a reader, then that reader's
 * figures are compared with the file size, and last a few frames are decoded. Each stage relies on
 * the one before it, so their order matters. A check answers with an empty string when it finds
 * nothing wrong, or with a phrase naming the problem; the first such phrase ends the opening, is
 * logged, and reaches the caller as the reason beside a null reader.
 */
#include "cues/audio/AudioFileCheck.h"
#include "storage/RegularFile.h"

#include <cstring>
#include <limits>

namespace AudioFileCheck
{
namespace
{
// Reads exactly the bytes asked for at a position, or fails.
struct Reader
{
    // Borrowed, not owned: the stream must outlive the Reader, and each successful check moves its
    // read position.
    juce::InputStream& in;
    juce::int64 size;

    bool bytesAt (juce::int64 position, void* destination, int count) const
    {
        // The count is compared with what is left, not position + count with the size, so a huge
        // position cannot overflow the sum. With size 100 and position 98, a count of 4 fails
        // because only 2 bytes remain, and nothing is read.
        return position >= 0 && count <= size - position && in.setPosition (position) && in.read (destination, count) == count;
    }

    bool tagAt (juce::int64 position, const char* expected) const
    {
        char tag[4];
        return bytesAt (position, tag, 4) && std::memcmp (tag, expected, 4) == 0;
    }

    // Builds an integer byte by byte, so the result does not depend on the machine's own byte
    // order. On failure the value is left as it was, which is why callers set theirs to 0
    // beforehand.
    template <typename Value>
    bool valueAt (juce::int64 position, Value& value, bool bigEndian) const
    {
        juce::uint8 raw[sizeof (Value)];

        if (! bytesAt (position, raw, (int) sizeof (Value)))
            return false;

        juce::uint64 assembled = 0;

        // The first byte taken lands in the highest place. For a little-endian 16-bit field
        // holding the bytes 10 00 (hex), i = 0 takes raw[1] = 00 shifted by 8 and i = 1 takes
        // raw[0] = 10 unshifted, which gives 16.
        for (size_t i = 0; i < sizeof (Value); ++i)
            assembled |= (juce::uint64) raw[bigEndian ? i : sizeof (Value) - 1 - i] << (8 * (sizeof (Value) - 1 - i));

        value = (Value) assembled;
        return true;
    }
};

bool isKnownIntegerSize (int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

juce::String checkChannelsAndBits (int channels, int bits, bool floatingPoint)
{
    // AIFF stores the count as a signed 16-bit number, so it can arrive here negative; the lower
    // bound catches that as well as zero.
    if (channels < 1 || channels > maxChannels)
        return "it claims " + juce::String (channels) + " channels";

    // The framework reads floating-point data of 32 bits only; anything else
    // marked as floats would be read as integers and taken for floats.
    if (floatingPoint ? bits != 32 : ! isKnownIntegerSize (bits))
        return "it claims samples of " + juce::String (bits) + " bits";

    return {};
}

// The format chunk of a WAV file, as the framework reads it.
juce::String checkWavFormat (const Reader& file, juce::int64 body, juce::uint32 length)
{
    juce::uint16 tag = 0, channels = 0, bits = 0;

    // The fixed part of the chunk is 16 bytes, with the format tag at 0, the channel count at 2
    // and the bits per sample at 14, all little-endian.
    if (length < 16 || ! file.valueAt (body, tag, false) || ! file.valueAt (body + 2, channels, false)
        || ! file.valueAt (body + 14, bits, false))
        return "its format chunk is cut short";

    auto floatingPoint = tag == 3;

    // The extensible form keeps its real sample format in a 16-byte identifier at offset 24, hence
    // the minimum of 24 + 16 = 40 bytes. The identifier's first four bytes tell integer (1) from
    // float (3).
    if (tag == 0xfffe)
    {
        juce::uint32 subFormat = 0;

        if (length < 40 || ! file.valueAt (body + 24, subFormat, false))
            return "its format chunk is cut short";

        if (subFormat != 1 && subFormat != 3)
            return "it holds no sample format that can be read";

        floatingPoint = subFormat == 3;
    }
    else if (tag != 1 && tag != 3)
    {
        return "it holds no sample format that can be read";
    }

    return checkChannelsAndBits (channels, bits, floatingPoint);
}

// The entries of an "adtl" list: the framework takes each entry's size less
// its fixed fields as a signed count, which overflows for sizes near 2^31 and
// goes negative for entries shorter than their fields.
juce::String checkLabelList (const Reader& file, juce::int64 position, juce::int64 end)
{
    while (position < end)
    {
        char type[4];
        juce::uint32 length = 0;

        // The caller has already checked that the list lies within the file, so the entries need
        // only be held to the list's end. One to seven bytes left over cannot hold an entry's type
        // and size and count as an overrun.
        if (end - position < 8 || ! file.bytesAt (position, type, 4) || ! file.valueAt (position + 4, length, false))
            return "an entry of its label list runs past the list";

        const auto body = position + 8;

        if ((juce::int64) length > end - body)
            return "an entry of its label list runs past the list";

        // Types other than these three have no minimum, so they pass at any length that fits the
        // list.
        const auto fixedFields = std::memcmp (type, "ltxt", 4) == 0 ? 20u
                                 : (std::memcmp (type, "labl", 4) == 0 || std::memcmp (type, "note", 4) == 0) ? 4u
                                                                                                            : 0u;

        if (length < fixedFields)
            return "an entry of its label list is shorter than its fields";

        // Entries are padded to an even length: one of 5 bytes whose body starts at 108 is
        // followed by the next at 108 + 5 + 1 = 114.
        position = body + length + (length & 1);
    }

    return {};
}

juce::String checkWav (const Reader& file, bool isRF64)
{
    if (! file.tagAt (8, "WAVE"))
        return {}; // not for the WAV reader either

    juce::int64 end = 0, position = 12, dataSize64 = 0;

    if (isRF64)
    {
        juce::uint32 length = 0;
        juce::int64 riffSize = 0;

        // The ds64 chunk comes directly after the WAVE tag, so its length is at 16 and its body at
        // 20. The body opens with two 64-bit sizes, the whole file's at 20 and the sample data's
        // at 28.
        if (! file.tagAt (12, "ds64") || ! file.valueAt (16, length, false) || length < 28
            || ! file.valueAt (20, riffSize, false) || ! file.valueAt (28, dataSize64, false))
            return "its 64-bit size chunk is missing or cut short";

        if (dataSize64 < 0 || riffSize < 0)
            return "it claims a negative size";

        // Stops at the largest 64-bit value instead of overflowing when the 8 bytes of tag and
        // size field are added.
        end = riffSize > std::numeric_limits<juce::int64>::max() - 8 ? std::numeric_limits<juce::int64>::max() : riffSize + 8;
        position = 20 + (juce::int64) length + (length & 1);
    }
    else
    {
        juce::uint32 riffSize = 0;
        file.valueAt (4, riffSize, false);
        // Widened before the addition, as a stated size near 2^32 would otherwise wrap round to a
        // tiny end.
        end = (juce::int64) riffSize + 8;
    }

    while (position < end && file.size - position >= 8)
    {
        char type[4];
        juce::uint32 length = 0;

        if (! file.bytesAt (position, type, 4) || ! file.valueAt (position + 4, length, false))
            break;

        const auto body = position + 8;
        auto contentSize = (juce::int64) length;

        // In an RF64 file the data chunk's own 32-bit field cannot hold a large size, so the one
        // from ds64 replaces it. A zero there leaves the chunk's own field in force.
        if (std::memcmp (type, "data", 4) == 0 && isRF64 && dataSize64 > 0)
            contentSize = dataSize64;

        // Every chunk lies within the file: the framework reserves memory for
        // the metadata chunks by their stated size and takes the data chunk's
        // size for the number of samples.
        if (contentSize > file.size - body)
            return "a chunk claims more than the file holds";

        if (std::memcmp (type, "fmt ", 4) == 0)
        {
            const auto problem = checkWavFormat (file, body, length);

            if (problem.isNotEmpty())
                return problem;
        }
        else if (std::memcmp (type, "LIST", 4) == 0)
        {
            if (length < 4)
                return "a list chunk is cut short";

            if (file.tagAt (body, "adtl"))
            {
                const auto problem = checkLabelList (file, body + 4, body + length);

                if (problem.isNotEmpty())
                    return problem;
            }
        }

        // The sum cannot overflow, since contentSize was held to the file's size above.
        position = body + contentSize + (contentSize & 1);
    }

    return {};
}

juce::String checkAiff (const Reader& file)
{
    if (! file.tagAt (8, "AIFF") && ! file.tagAt (8, "AIFC"))
        return {};

    juce::int32 formSize = 0;
    file.valueAt (4, formSize, true);
    const auto end = (juce::int64) 8 + formSize;
    juce::int64 position = 12;

    while (position < end && file.size - position >= 8)
    {
        char type[4];
        juce::uint32 length = 0;

        if (! file.bytesAt (position, type, 4) || ! file.valueAt (position + 4, length, true))
            break;

        const auto body = position + 8;

        if ((juce::int64) length > file.size - body)
            return "a chunk claims more than the file holds";

        if (std::memcmp (type, "COMM", 4) == 0)
        {
            // Both fields are big-endian, with the channels at 0 and the bits at 6. The fixed
            // fields take 18 bytes, and a four-byte compression type makes it 22.
            juce::int16 channels = 0, bits = 0;

            // The compression type follows the fixed fields in full or not at all.
            if ((length < 18 || (length > 18 && length < 22)) || ! file.valueAt (body, channels, true)
                || ! file.valueAt (body + 6, bits, true))
                return "its common chunk is cut short";

            auto floatingPoint = false;

            if (length >= 22)
            {
                char compression[4] = {};
                file.bytesAt (body + 18, compression, 4);
                const juce::String name (compression, 4);

                // The three names accepted besides the float ones are integer samples, so
                // floatingPoint stays false for them and the integer sizes apply.
                if (name == "fl32" || name == "FL32")
                    floatingPoint = true;
                else if (name != "NONE" && name != "twos" && name != "sowt")
                    return "it holds no sample format that can be read";
            }

            const auto problem = checkChannelsAndBits (channels, bits, floatingPoint);

            if (problem.isNotEmpty())
                return problem;
        }
        else if (std::memcmp (type, "SSND", 4) == 0)
        {
            // For a chunk of 108 bytes, 100 remain after the two fields, so offsets from 0 to 100
            // pass; 100 itself means no samples follow.
            juce::int32 offset = 0;

            // The samples start offset bytes after the chunk's own two fields.
            if (length < 8 || ! file.valueAt (body, offset, true) || offset < 0 || (juce::int64) offset > (juce::int64) length - 8)
                return "its sound chunk points outside itself";
        }

        const auto chunkEnd = body + (juce::int64) length;
        position = chunkEnd + (chunkEnd & 1);
    }

    return {};
}

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    // These must match the framework's own format names letter for letter, or such files would get
    // only the looser limit for compressed ones.
    const auto name = reader.getFormatName();
    return name == "WAV file" || name == "AIFF file";
}
} // namespace

// A file with none of these three opening tags passes here unexamined and is judged by the reader
// checks alone.
juce::String checkHeader (juce::InputStream& in)
{
    const Reader file { in, in.getTotalLength() };

    if (file.tagAt (0, "RIFF"))
        return checkWav (file, false);

    if (file.tagAt (0, "RF64"))
        return checkWav (file, true);

    if (file.tagAt (0, "FORM"))
        return checkAiff (file);

    return {};
}

juce::String checkReader (const juce::AudioFormatReader& reader, juce::int64 fileSize)
{
    const auto channels = (int) reader.numChannels;

    // The reader's count is unsigned, so a huge one may turn negative in the cast and fails the
    // lower bound; the message shows the uncast figure.
    if (channels < 1 || channels > maxChannels)
        return "it claims " + juce::String ((juce::int64) reader.numChannels) + " channels";

    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (! (reader.sampleRate > 0.0 && reader.sampleRate <= maxSampleRate))
        return "it claims a sample rate of " + juce::String (reader.sampleRate) + " Hz";

    const auto frames = reader.lengthInSamples;

    if (frames < 0)
        return "it claims a negative length";

    // Uncompressed audio has an exact size per frame, while other formats get a ceiling on frames
    // per byte of file. An MP3 within its own ceiling still goes on to the general one below.
    if (isUncompressed (reader))
    {
        const auto bits = (int) reader.bitsPerSample;

        if (! isKnownIntegerSize (bits))
            return "it claims samples of " + juce::String (bits) + " bits";

        // Never zero, as there is at least one channel of at least 8 bits. Stereo at 24 bits gives
        // 2 * 24 / 8 = 6, so a file of 6000 bytes may claim at most 1000 frames. Dividing the file
        // size avoids a product of frames and bytes that could overflow.
        const auto bytesPerFrame = (juce::int64) channels * bits / 8;

        if (frames > fileSize / bytesPerFrame)
            return "it claims more samples than the file holds";
    }
    else if (reader.getFormatName() == "MP3 file" && frames / maxMp3FramesPerByte > fileSize)
    {
        return "it claims more samples than the file can hold";
    }
    else if (frames > 0 && frames / maxFramesPerByte > fileSize)
    {
        return "it claims more samples than the file can hold";
    }

    return {};
}

juce::String checkFirstFrames (juce::AudioFormatReader& reader)
{
    // The smaller value is picked in 64 bits before the cast, so a very long file cannot overflow
    // the int. An empty file has nothing to decode and passes.
    const auto frames = (int) juce::jmin (reader.lengthInSamples, (juce::int64) framesDecodedFirst);

    if (frames <= 0)
        return {};

    // Sized by the reader's channel count, so checkReader has to come first. The samples are
    // thrown away; only whether the read succeeds counts.
    juce::AudioBuffer<float> samples ((int) reader.numChannels, frames);

    if (! reader.read (&samples, 0, frames, 0, true, true))
        return "its first frames cannot be decoded";

    return {};
}

std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    juce::String whyNot;
    return openReader (formats, file, whyNot);
}

std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormatManager& formats, const juce::File& file, juce::String& whyNot)
{
    whyNot = {};

    // Tested before anything opens the file, because opening a pipe can block until something
    // writes to it.
    if (! RegularFile::isRegular (file))
    {
        whyNot = file.isDirectory() ? "is a folder, not an audio file"
                 : ! file.exists()  ? "does not exist"
                                    : "cannot be read: it is a pipe or a device, not a plain file";
        return {};
    }

    juce::String problem;

    {
        // The inner scope closes this stream before the framework opens the file again for its own
        // reader.
        juce::FileInputStream in (file);

        if (! in.openedOk())
        {
            whyNot = "cannot be opened: " + in.getStatus().getErrorMessage();
            return {};
        }

        problem = checkHeader (in);
    }

    std::unique_ptr<juce::AudioFormatReader> reader;

    if (problem.isEmpty())
    {
        reader.reset (formats.createReaderFor (file));

        if (reader == nullptr)
        {
            whyNot = formats.findFormatForFileExtension (file.getFileExtension()) == nullptr
                         ? "cannot be read: no audio format here reads \"" + file.getFileExtension() + "\" files"
                         : "cannot be read: unknown format or damaged file";
            return {};
        }

        // The claims are checked before any decoding, which allocates by them.
        problem = checkReader (*reader, file.getSize());

        if (problem.isEmpty())
            problem = checkFirstFrames (*reader);
    }

    if (problem.isNotEmpty())
    {
        juce::Logger::writeToLog ("Audio file " + file.getFullPathName() + " refused: " + problem);
        whyNot = "cannot be read: " + problem;
        // A reader that was already created is destroyed on this return, which also closes its
        // file.
        return {};
    }

    return reader;
}
} // namespace AudioFileCheck
