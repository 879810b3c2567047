// The framework's FLAC reader and writer, with the system's libFLAC, for this program only: the shared
// code it links was compiled with JUCE_USE_FLAC=0, so nothing here is defined twice.
#undef JUCE_USE_FLAC
#define JUCE_USE_FLAC 1
#include <juce_audio_formats/juce_audio_formats.h>

#include <juce_audio_formats/codecs/juce_FlacAudioFormat.cpp>

#include "FlacFormat.h"

void registerFlacFormat (juce::AudioFormatManager& formats) { formats.registerFormat (new juce::FlacAudioFormat(), false); }
