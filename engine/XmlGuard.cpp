#include "engine/XmlGuard.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
using Pointer = juce::CharPointer_UTF8;

// The parser's name characters, ASCII only: a name with anything else in it is refused.
bool isNameChar (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
}

bool startsWith (Pointer p, const char* prefix)
{
    return p.compareUpTo (juce::CharPointer_ASCII (prefix), (int) std::strlen (prefix)) == 0;
}

// Moves p behind the next occurrence of marker, searching as the parser does; false when there is none.
bool skipPast (Pointer& p, const char* marker)
{
    const auto index = p.indexOf (juce::CharPointer_ASCII (marker));

    if (index < 0)
        return false;

    p += index + (int) std::strlen (marker);
    return true;
}

// p stands on '&'. Accepts only references that the parser reads exactly as far as the ';': the five
// predefined entities and character numbers. Anything else would make the parser search for a ';'
// further on (past quotes and tags) or, cut short, step over the end of the text.
bool skipReference (Pointer& p)
{
    ++p;

    for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        if (startsWith (p, name))
        {
            p += (int) std::strlen (name);
            return true;
        }
    }

    if (*p != '#')
        return false;

    ++p;
    const auto hex = *p == 'x' || *p == 'X';

    if (hex)
        ++p;

    const auto maxDigits = hex ? 8 : 12;
    auto digits = 0;

    for (; *p != ';'; ++p, ++digits)
    {
        const auto c = *p;
        const auto isDigit = hex ? juce::CharacterFunctions::getHexDigitValue (c) >= 0 : (c >= '0' && c <= '9');

        if (! isDigit || digits == maxDigits)
            return false;
    }

    ++p;
    return digits > 0;
}

// Skips white space, comments and processing instructions (the declaration among them) before the
// document element.
bool skipProlog (Pointer& p)
{
    for (;;)
    {
        p.incrementToEndOfWhitespace();

        if (startsWith (p, "<!--"))
        {
            p += 4;
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (startsWith (p, "<?"))
        {
            p += 2;
            if (! skipPast (p, "?>"))
                return false;
        }
        else
        {
            return true;
        }
    }
}

// A name given twice in one tag. The parser keeps both, the tree then holds two "id"s, and a saved
// project writes the second one only: the value moves to another parameter on the next load.
bool hasDuplicate (std::vector<std::string_view>& names)
{
    std::sort (names.begin(), names.end());
    return std::adjacent_find (names.begin(), names.end()) != names.end();
}

// p stands on '<' of a start tag. Reads the tag as the parser does and tells whether it opens an
// element (">") or closes itself ("/>"). attributeNames is scratch space.
bool readStartTag (Pointer& p, bool& opensElement, std::vector<std::string_view>& attributeNames)
{
    ++p;
    attributeNames.clear();

    if (! isNameChar (*p))
        return false;

    while (isNameChar (*p))
        ++p;

    for (;;)
    {
        p.incrementToEndOfWhitespace();

        if (*p == '/' && p[1] == '>')
        {
            p += 2;
            opensElement = false;
            return ! hasDuplicate (attributeNames);
        }

        if (*p == '>')
        {
            ++p;
            opensElement = true;
            return ! hasDuplicate (attributeNames);
        }

        if (! isNameChar (*p))
            return false;

        const auto* nameStart = p.getAddress();

        while (isNameChar (*p))
            ++p;

        attributeNames.emplace_back (nameStart, (size_t) (p.getAddress() - nameStart));

        p.incrementToEndOfWhitespace();

        if (*p != '=')
            return false;

        ++p;
        p.incrementToEndOfWhitespace();

        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        for (++p; *p != quote;)
        {
            if (*p == 0)
                return false;

            if (*p == '&')
            {
                if (! skipReference (p))
                    return false;
            }
            else
            {
                ++p;
            }
        }

        ++p;
    }
}

bool equalsIgnoringAsciiCase (const char* text, const char* upperCaseWord)
{
    for (; *upperCaseWord != 0; ++text, ++upperCaseWord)
        if (*text != *upperCaseWord && *text != *upperCaseWord - 'A' + 'a')
            return false;

    return true;
}

// "<!DOCTYPE" or "<!ENTITY" anywhere, in any case: the parser's way to entity expansion and to
// reading files. One pass over the bytes, as the text may be as long as the size limit.
bool hasDeclaration (const char* text)
{
    for (auto* p = std::strstr (text, "<!"); p != nullptr; p = std::strstr (p + 2, "<!"))
        if (equalsIgnoringAsciiCase (p + 2, "DOCTYPE") || equalsIgnoringAsciiCase (p + 2, "ENTITY"))
            return true;

    return false;
}

// The structure check: one pass with a depth counter in place of the parser's recursion. Whatever it
// accepts, the parser reads with the same tags, so it never nests deeper than the counter went.
bool hasSafeStructure (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (! skipProlog (p) || *p != '<')
        return false;

    std::vector<std::string_view> attributeNames;

    for (auto depth = 0;;)
    {
        auto opensElement = false;

        if (! readStartTag (p, opensElement, attributeNames))
            return false;

        if (opensElement && ++depth > maxUntrustedXmlDepth)
            return false;

        // Content up to the next start tag. The parser reads nothing behind the document element.
        for (;;)
        {
            if (depth == 0)
                return true;

            const auto c = *p;

            if (c == 0)
                return false;

            if (c == '&')
            {
                if (! skipReference (p))
                    return false;
            }
            else if (c != '<')
            {
                ++p;
            }
            else if (startsWith (p, "<!--"))
            {
                p += 4;
                if (! skipPast (p, "-->"))
                    return false;
            }
            else if (startsWith (p, "<![CDATA["))
            {
                p += 9;
                if (! skipPast (p, "]]>"))
                    return false;
            }
            else if (p[1] == '/')
            {
                if (! skipPast (p, ">"))
                    return false;
                --depth;
            }
            else
            {
                // A start tag; a processing instruction here would hang the parser and fails as one.
                break;
            }
        }
    }
}
} // namespace

bool isSafeToParse (const juce::String& text)
{
    // The raw bytes, not the framework's count, which re-encodes and so hides broken sequences.
    const auto* raw = text.toRawUTF8();
    const auto numBytes = std::strlen (raw);

    if (numBytes > (size_t) maxUntrustedXmlBytes)
        return false;

    if (! juce::CharPointer_UTF8::isValidString (raw, (int) numBytes))
        return false;

    if (hasDeclaration (raw))
        return false;

    return hasSafeStructure (text);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (! isSafeToParse (text))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* bytes, size_t numBytes)
{
    // An empty block may have no bytes at all to point to.
    if (bytes == nullptr || numBytes == 0)
        return {};

    const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
    const auto textBytes = zero != nullptr ? (size_t) (zero - bytes) : numBytes;

    if (textBytes > (size_t) maxUntrustedXmlBytes)
        return {};

    return parseUntrustedXml (juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + textBytes)));
}
