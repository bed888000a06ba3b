/*
 * Takes a snapshot of a file's metadata with one stat call and compares snapshots field by field,
 * without reading the contents.
 */
#include "storage/FileStamp.h"

#include <sys/stat.h>

FileStamp FileStamp::of (const juce::File& f)
{
    struct stat info;
    FileStamp stamp;

    // Any failure of stat, not only a missing file, gives the default stamp with exists false.
    if (stat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;

    stamp.exists = true;
    stamp.size = (juce::int64) info.st_size;
    stamp.inode = (juce::int64) info.st_ino;
    stamp.device = (juce::int64) info.st_dev;
    // Widened before multiplying: 3 s and 5 ns give 3000000005, beyond 32 bits.
    stamp.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = (juce::int64) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

bool FileStamp::operator== (const FileStamp& o) const noexcept
{
    return exists == o.exists && size == o.size && inode == o.inode && device == o.device
           && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
}
