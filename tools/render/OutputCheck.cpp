/*
 * Tests whether the output may be replaced, in three steps: equal paths, then the same file on
 * disk, then the kind of file. The two stat calls follow links, so differing names for one file
 * still meet.
 */
#include "OutputCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace
{
juce::String describeError (int error)
{
    return juce::String (std::strerror (error));
}

juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a directory";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";
    if (S_ISFIFO (mode))
        return "a FIFO";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a regular file";
}
} // namespace

juce::String checkOutputFile (const juce::File& input, const juce::File& output)
{
    const auto overwritesInput = "the output would overwrite the input: " + input.getFullPathName();

    if (output == input)
        return overwritesInput;

    struct stat in
    {
    }, out {};
    if (::stat (input.getFullPathName().toRawUTF8(), &in) != 0)
    {
        // Copied at once, because building the message may call functions that change errno.
        const int error = errno;
        return "cannot check the input: " + input.getFullPathName() + ": " + describeError (error);
    }

    if (::stat (output.getFullPathName().toRawUTF8(), &out) != 0)
    {
        const int error = errno;
        // Nothing there yet (or a link to nothing, which the rendered file replaces): it cannot be the input.
        if (error == ENOENT)
            return {};
        return "cannot check the output: " + output.getFullPathName() + ": " + describeError (error);
    }

    // Inode numbers repeat between file systems, so only device and inode together identify a
    // file.
    if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return overwritesInput;

    // Reached only for an output that exists and is not the input.
    if (! S_ISREG (out.st_mode))
        return "the output is " + kindOf (out.st_mode) + ", not a regular file: " + output.getFullPathName();

    return {};
}
