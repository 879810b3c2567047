#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Adds FLAC to the formats zarvel-render reads. The plug-in's shared code is built without audio-file
    codecs, so the framework's FLAC format is compiled into this program alone. */
void registerFlacFormat (juce::AudioFormatManager& formats);
