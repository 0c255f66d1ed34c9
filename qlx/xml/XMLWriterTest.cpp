#include "qlx/xml/XMLWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "qlx/core/TextReaderSupport.h"

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" ?>";

TEST(XMLWriter, WritesElementsAsTheyCome)
{
    XMLWriter xml;
    EXPECT_EQ(xml.text(), kDeclaration);
    xml.openElement("D:multistatus");
    xml.addAttribute("xmlns:D", "DAV:");
    xml.openElement("D:response");
    xml.addTextElement("D:href", "/a b/");
    xml.addEmptyElement("D:prop");
    xml.openElement("D:resourcetype");
    xml.addEmptyElement("D:collection");
    xml.closeElement();
    xml.openElement("D:getlastmodified");
    xml.addAttribute("ns0:dt", "dateTime.rfc1123");
    xml.addText("Tue, 05 Mar ");
    xml.addText("2024");
    xml.closeElement();
    xml.addTextElement("D:empty", "");
    xml.closeElement();
    xml.closeElement();
    EXPECT_EQ(xml.text(), std::string(kDeclaration) +
                              "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a b/</D:href><D:prop />"
                              "<D:resourcetype><D:collection /></D:resourcetype>"
                              "<D:getlastmodified ns0:dt=\"dateTime.rfc1123\">Tue, 05 Mar 2024</D:getlastmodified>"
                              "<D:empty></D:empty></D:response></D:multistatus>");
}

TEST(XMLWriter, IgnoresStepsOutOfPlace)
{
    XMLWriter xml;
    xml.closeElement();
    xml.addText("before any element");
    xml.addAttribute("lost", "no element");
    EXPECT_EQ(xml.text(), kDeclaration);
    xml.openElement("a");
    xml.addText("text");
    xml.addAttribute("late", "after the content");
    xml.closeElement();
    xml.closeElement();
    EXPECT_EQ(xml.text(), std::string(kDeclaration) + "<a>text</a>");
}

TEST(XMLWriter, EscapesTextsAndAttributes)
{
    const struct {
        std::string raw;
        std::string written;
    } cases[] = {
        {"tom & <jerry> \"quoted\" 'too'", "tom &amp; &lt;jerry&gt; &quot;quoted&quot; &apos;too&apos;"},
        // A reference in a name is text, not a reference.
        {"a&#x41;", "a&amp;#x41;"},
        {"tab\tline\ncarriage\r", "tab&#x09;line&#x0A;carriage&#x0D;"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"del\x7F", "del\x7F"},
        // What XML cannot carry becomes U+FFFD, one for each byte.
        {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
        {"bell\x07", "bell\xEF\xBF\xBD"},
        {"latin1 caf\xE9", "latin1 caf\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond \xF4\x90\x80\x80", "beyond \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"nonchar \xEF\xBF\xBE", "nonchar \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const auto& c : cases) {
        XMLWriter xml;
        xml.openElement("e");
        xml.addAttribute("a", c.raw);
        xml.addText(c.raw);
        xml.closeElement();
        EXPECT_EQ(xml.text(), std::string(kDeclaration) + "<e a=\"" + c.written + "\">" + c.written + "</e>")
            << c.raw;
    }
}

// Every byte value, and the sequences around the edges of UTF-8, read back
// by a real parser: the document is well-formed, and each character that
// XML allows comes back as it was written.
TEST(XMLWriter, AParserReadsBackWhatWasWritten)
{
    const std::string python = pythonInterpreter();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed: the text is not read back";
    std::string every;
    for (int byte = 1; byte < 256; ++byte)
        every += static_cast<char>(byte);
    const std::string kept = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF \t\r\n&<>\"'";
    XMLWriter xml;
    xml.openElement("root");
    xml.addAttribute("kept", kept);
    xml.addAttribute("every", every);
    xml.addText(kept);
    xml.openElement("every");
    xml.addText(every);
    xml.closeElement();
    xml.closeElement();
    TemporaryTextFile written(xml.text());

    // Prints the attribute and the text of the root, then the length of
    // each of the others as characters.
    const std::string script = "import sys, xml.etree.ElementTree as E\n"
                               "r = E.parse(sys.argv[1]).getroot()\n"
                               "out = sys.stdout.buffer\n"
                               "out.write((r.get('kept') + '|' + r.text + '|').encode())\n"
                               "out.write(('%d %d' % (len(r.get('every')), len(r.find('every').text))).encode())\n";
    TemporaryTextFile program(script);
    ToolRun run = runTool(python + " " + program.path() + " " + written.path());
    ASSERT_EQ(run.status, 0) << run.output;
    // Each byte is one character: itself, or U+FFFD for the 28 control bytes
    // other than tab, line feed and carriage return and for the 128 bytes
    // above 0x7F (in rising order no two make a well-formed sequence).
    EXPECT_EQ(run.output, kept + "|" + kept + "|255 255");
}

}  // namespace
