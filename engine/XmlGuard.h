#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Every XML text that comes from outside the plug-in (a host's project, a preset file) is parsed through
// here and nowhere else. Anyone can hand such a text to a host, and the framework's parser is not built for
// hostile input: it expands entities that the document defines for itself (a few hundred bytes keep it busy
// for good), reads files that a document type declaration names, recurses once per nesting level, loops
// forever on a processing instruction between text and a tag, reads past the end of the text on a cut
// character reference or broken UTF-8, and keeps an attribute given twice. So a text is only parsed when
// it is short, valid UTF-8, free of document type and entity declarations, and a plain, complete tree of
// elements no deeper than the limit below.

// Longest text accepted, in UTF-8 bytes; a full parameter tree is well under 1 KiB.
constexpr int maxUntrustedXmlBytes = 64 * 1024;

// Deepest nesting accepted; the parameter tree is 2 levels deep.
constexpr int maxUntrustedXmlDepth = 8;

// True when the text may be handed to the framework's parser. Reads the text once, front to back,
// without recursion.
bool isSafeToParse (const juce::String& text);

// The document element of the text, or null when the text is refused or yields no element.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

// The same for a text given as bytes, which ends at the first zero byte. A text over the size limit is
// refused before it is copied, so a huge one costs no allocation.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* bytes, size_t numBytes);
