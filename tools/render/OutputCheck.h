#pragma once

#include <juce_core/juce_core.h>

// Why OUT may not be written, or an empty string when it may. OUT is refused when it is the input under
// any name (the same file after following links: a path through "//", a link to ".", /proc/self/cwd, a
// chain of links, a hard link) and when it exists as anything but a regular file (a directory, a device, a
// FIFO), since writing replaces it with a regular file. A symbolic link OUT to another regular file is
// allowed: the rendered file replaces the link, the file it points to stays as it was.
juce::String checkOutputFile (const juce::File& input, const juce::File& output);
