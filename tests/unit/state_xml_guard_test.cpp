/*
 * Feeds hand-written and generated XML to isSafeToParse and parseUntrustedXml and checks which
 * texts get through. An accepted text must also give the same tree as juce::parseXML, and a text
 * in the refusal table must give a null result. Small generators supply nesting and exact sizes,
 * so the limits are probed at maxUntrustedXmlDepth and maxUntrustedXmlBytes and one step beyond.
 * The last two tests aim at the depth count, first with texts that disguise their nesting, then
 * with a very deep one on a thread with a small stack.
 */
#include "engine/PluginProcessor.h"
#include "engine/XmlGuard.h"

#include <gtest/gtest.h>

namespace
{
// Takes the length from the std::string through a begin and an end pointer. The refusal cases
// depend on malformed bytes, such as a lone \x80, getting into the String.
juce::String utf8 (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

// Writes all the openings first and then as many closings, so depth 2 gives <a><a></a></a>. With a
// self-closing `open` and an empty `close` the same loops give siblings instead of nesting.
std::string nested (int depth, const std::string& open = "<a>", const std::string& close = "</a>")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// A document of exactly the given size in bytes.
std::string documentOfSize (size_t bytes)
{
    // The frame takes 6 + 3 bytes, so a 20-byte document holds 11 'x'. `bytes` must be at least 9,
    // or the unsigned subtraction wraps round.
    const std::string head = "<a b=\"", tail = "\"/>";
    return head + std::string (bytes - head.size() - tail.size(), 'x') + tail;
}

juce::String realTreeText()
{
    NVZarvelAudioProcessor processor;
    // The value mixes a non-ASCII letter, a quote, markup characters and a newline, so the tree's
    // text has to contain escapes that the guard must accept.
    processor.apvts.state.setProperty ("presetName", juce::String::fromUTF8 ("M\xc3\xa4\"<&>\n"), nullptr);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + processor.apvts.copyState().createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

TEST (XmlGuard, AcceptsPlainTreesAndParsesThemAsTheFrameworkDoes)
{
    // The depth cases sit right at the limit. With the eight levels the table names, <r> around
    // two runs of 7 reaches depth 8 twice, while a count that did not come down on closing tags
    // would arrive at 1 + 7 + 7 = 15 and refuse it.
    std::vector<std::pair<const char*, juce::String>> cases = {
        { "the plug-in's own tree", realTreeText() },
        { "empty root", "<PARAMETERS/>" },
        { "prolog with comments and the declaration", "  <!-- c -->\n<?xml version=\"1.0\"?>\n<!-- d --><a/>" },
        { "references, comments and CDATA",
          "<a b='&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#X43;'>t &amp; u<!-- <b><c> --><![CDATA[<x><y>]]>v</a>" },
        { "white space inside tags", "<a\n\tb = \"1\"\tc='2'  ><d  /></a  >" },
        { "eight levels", utf8 (nested (maxUntrustedXmlDepth)) },
        { "many siblings at the second level", utf8 ("<a>" + nested (1000, "<b/>", "") + "</a>") },
        { "deep again after closing", utf8 ("<r>" + nested (7) + nested (7) + "</r>") },
        { "markup after the document element is never read", "<a/>tail <b><c><?x" },
        { "non-ASCII text and values", utf8 ("<a b=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\">\xc3\xbc</a>") },
        { "longest accepted text", utf8 (documentOfSize ((size_t) maxUntrustedXmlBytes)) },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_TRUE (isSafeToParse (text));
        const auto parsed = parseUntrustedXml (text);
        const auto framework = juce::parseXML (text);
        // Both pointers are dereferenced below, so a null has to end the test here.
        ASSERT_NE (parsed, nullptr);
        ASSERT_NE (framework, nullptr);
        // Passing false keeps the order of attributes significant in the comparison.
        EXPECT_TRUE (parsed->isEquivalentTo (framework.get(), false));
    }
}

TEST (XmlGuard, RefusesWhatTheParserCannotBeTrustedWith)
{
    const std::pair<const char*, std::string> cases[] = {
        // Declarations: entity expansion and files named by the document.
        { "document type", "<!DOCTYPE a><a/>" },
        { "document type in lower case", "<!doctype a><a/>" },
        { "entity definition anywhere", "<a><!-- <!ENTITY x \"y\"> --></a>" },
        // Size and depth.
        { "one byte too long", documentOfSize ((size_t) maxUntrustedXmlBytes + 1) },
        { "one level too deep", nested (maxUntrustedXmlDepth + 1) },
        { "deep nesting", nested (10000) },
        // Text the parser reads past its end.
        { "lone continuation byte", "<a>\x80</a>" },
        { "cut sequence at the end", "<a>\xe2\x82" },
        { "invalid lead byte in a value", "<a b=\"\xff\"/>" },
        { "cut hex reference", "<a>&#x" },
        { "cut decimal reference", "<a b=\"&#12" },
        // References the parser would resolve by searching on for a ';'.
        { "unknown entity", "<a>&foo;</a>" },
        { "reference without ';'", "<a b=\"&amp\"/>" },
        { "bare ampersand", "<a>fish & chips</a>" },
        { "empty character number", "<a>&#;</a>" },
        { "empty hex number", "<a>&#x;</a>" },
        { "letter in a decimal number", "<a>&#12a;</a>" },
        { "nine hex digits", "<a>&#x123456789;</a>" },
        { "thirteen decimal digits", "<a>&#1234567890123;</a>" },
        // Processing instructions inside the tree hang the parser.
        { "processing instruction after text", "<a>x<?p?>y</a>" },
        { "processing instruction between elements", "<a><b/><?p?><c/></a>" },
        // Cut short or malformed.
        { "empty", "" },
        { "only a declaration", "<?xml version=\"1.0\"?>" },
        { "text only", "hello" },
        { "unterminated start tag", "<a b=\"1\"" },
        { "unclosed root", "<a><b/>" },
        { "unterminated close tag", "<a></a" },
        { "unterminated comment", "<a><!-- </a>" },
        { "unterminated CDATA", "<a><![CDATA[ </a>" },
        { "unterminated value", "<a b=\"1/>" },
        { "space before the name", "< a/>" },
        { "attribute without value", "<a b/>" },
        { "unquoted value", "<a b=c/>" },
        { "quote without a name", "<a \"x\"/>" },
        { "slash inside a tag", "<a/ >" },
        { "non-ASCII name", "<\xc3\xa9/>" },
        { "other declaration", "<a><!ELEMENT a ANY></a>" },
        { "comment inside a tag", "<a <!-- c --> b=\"1\"/>" },
        // The tree would hold the name twice and a saved project only the second.
        { "attribute given twice", "<a><b c=\"1\" d='2' c=\"3\"/></a>" },
    };

    // juce::parseXML is not run for comparison here, because some of these texts would hang it or
    // make it read past their end.
    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        const auto string = utf8 (text);
        EXPECT_FALSE (isSafeToParse (string));
        EXPECT_EQ (parseUntrustedXml (string), nullptr);
    }
}

// In the quoted cases a "/>" or '>' belongs to an attribute value and does not end the tag. In the
// entity cases the parser's search for ';' runs over a quote or a comment start, so what looks
// closed or commented out is still open markup to it.
TEST (XmlGuard, DepthCannotBeHiddenFromTheCount)
{
    // Each of these nests 20 levels deep in the parser although the text looks flat to a naive count.
    const std::pair<const char*, std::string> cases[] = {
        { "'/>' inside values", nested (20, "<a x=\"/>\">") },
        { "'/>' inside single-quoted values", nested (20, "<a x='/>'>") },
        { "'>' inside values", nested (20, "<a x=\">\" y='>'>") },
        { "an entity that swallows a quote", nested (20, "<a x=\"&\" /> ;\" >") },
        { "an entity that swallows a comment start", "<r>&<!--;" + nested (20) + "-->" },
        { "closing tags inside comments", nested (20, "<a><!--</a>-->") },
        { "closing tags inside CDATA", nested (20, "<a><![CDATA[</a>]]>") },
    };

    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_FALSE (isSafeToParse (utf8 (text)));
    }
}

TEST (XmlGuard, TheCheckItselfNeedsNoStack)
{
    // The deepest text that fits the size limit, checked on a thread whose stack would not hold a
    // recursion through it.
    std::string deep;
    // Stops when another 3-byte tag would pass the limit, so the size rule cannot be what refuses
    // this text.
    while (deep.size() + 3 <= (size_t) maxUntrustedXmlBytes)
        deep += "<a>";

    struct Checker : juce::Thread
    {
        explicit Checker (const juce::String& t)
            : juce::Thread ("xml guard", 256 * 1024)
            , text (t)
        {
        }
        void run() override { refused = ! isSafeToParse (text); }
        juce::String text;
        // Written by the worker and read by the test. It starts as false, so the final check
        // passes only if run() got an answer and that answer was a refusal.
        std::atomic<bool> refused { false };
    } checker (utf8 (deep));

    ASSERT_TRUE (checker.startThread());
    // The wait is limited to 10 seconds, and `refused` is read only after the thread has ended.
    ASSERT_TRUE (checker.waitForThreadToExit (10000));
    EXPECT_TRUE (checker.refused);
}
