/*
 * Exercises XML_Wrapper against real TinyXML documents: path lookup and creation, sibling indexes,
 * the limits on paths and names, and text setting. Each test builds its own document under its own
 * autorelease pool, then checks either the element pointers handed out or the whole printed text.
 * Pointer equality shows that a path reached an existing element instead of appending a new one,
 * and comparing printed text shows that nothing else in the document changed.
 */
#include "qlx/xml/XML_Wrapper.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

std::string printed(const XML_Wrapper& xml)
{
    // The printed string belongs to the pool, so the caller needs a live BaseAutoreleasePool; the
    // bytes are copied out by length into a std::string that can outlive it.
    BaseString* text = xml.printDocument();
    return std::string(text->bytes(), text->length());
}

TEST(XML_Wrapper, EmptyDocumentPrintsTheDeclarationAlone)
{
    BaseAutoreleasePool pool;
    XML_Wrapper xml;
    EXPECT_EQ(printed(xml), "<?xml version=\"1.0\" ?>\n");
    EXPECT_STREQ(xml.className(), "BaseObject");
}

TEST(XML_Wrapper, PathsFindOrCreateTheSameElements)
{
    BaseAutoreleasePool pool;
    XML_Wrapper xml;
    TiXmlElement* root = xml.elementForPath("D:multistatus", 0, true, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(xml.document()->RootElement(), root);
    EXPECT_EQ(xml.elementForPath("D:multistatus", 0, true, nullptr), root);

    // With root as parent the path starts below it, so the lookup from the document two lines down
    // has to spell out "D:multistatus" first.
    TiXmlElement* href = xml.elementForPath("D:response.D:href", 0, true, root);
    ASSERT_NE(href, nullptr);
    EXPECT_EQ(xml.elementForPath("D:multistatus.D:response.D:href", 0, false, nullptr), href);
}

TEST(XML_Wrapper, AnIndexCreatesTheMissingSiblings)
{
    BaseAutoreleasePool pool;
    XML_Wrapper xml;
    TiXmlElement* root = xml.elementForPath("D:multistatus", 0, true, nullptr);
    TiXmlElement* first = xml.elementForPath("D:response", 0, true, root);
    // Only index 0 exists here, so asking for index 2 appends two siblings and returns the second
    // of them, which makes three in all.
    TiXmlElement* third = xml.elementForPath("D:response", 2, true, root);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    int count = 0;
    for (TiXmlElement* e = root->FirstChildElement("D:response"); e; e = e->NextSiblingElement("D:response"))
        ++count;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(root->LastChild(), third);
    EXPECT_EQ(xml.elementForPath("D:response", 2, false, root), third);
    EXPECT_EQ(xml.elementForPath("D:response", 3, false, root), nullptr);
}

TEST(XML_Wrapper, MissingElementsWithoutCreationLeaveTheDocumentAlone)
{
    BaseAutoreleasePool pool;
    XML_Wrapper xml;
    xml.elementForPath("a", 0, true, nullptr);
    const std::string before = printed(xml);
    // "a" exists, so this lookup fails at "b", partway down the path; the next one fails at its
    // first name.
    EXPECT_EQ(xml.elementForPath("a.b.c", 0, false, nullptr), nullptr);
    EXPECT_EQ(xml.elementForPath("x", 0, false, nullptr), nullptr);
    EXPECT_EQ(printed(xml), before);
}

// "a.a. ... .a" with the given number of names.
std::string dotted(int names)
{
    // A path of n names has n letters and n - 1 dots, so 256 names give 256 + 255 = 511 bytes, one
    // below kMaximumPathLength.
    std::string path = "a";
    for (int i = 1; i < names; ++i)
        path += ".a";
    return path;
}

TEST(XML_Wrapper, OverlongOrEmptyNamesAreRefused)
{
    BaseAutoreleasePool pool;
    XML_Wrapper xml;
    const struct {
        std::string path;
        bool accepted;
    } cases[] = {
        {std::string(127, 'n'), true},
        {std::string(128, 'n'), false},
        {dotted(256), true},         // 511 bytes
        {"a" + dotted(256), false},  // 512
        {"a..b", false},
        {"", false},
    };
    // The cases share one document, but each refusal comes from the path's form alone, so elements
    // left by earlier cases do not matter.
    for (const auto& c : cases)
        EXPECT_EQ(xml.elementForPath(c.path.c_str(), 0, true, nullptr) != nullptr, c.accepted) << c.path.size();
}

TEST(XML_Wrapper, SetTextReplacesAndEscapes)
{
    BaseAutoreleasePool pool;
    XML_Wrapper xml;
    TiXmlElement* root = xml.elementForPath("D:prop", 0, true, nullptr);
    root->SetAttribute("xmlns:D", "DAV:");
    xml.setText("D:name", 0, "first", root);
    xml.setText("D:name", 0, "a&b<c>", root);
    // A null text changes nothing, so the expected output still holds the second text, escaped
    // when printed.
    xml.setText("D:name", 0, static_cast<const char*>(nullptr), root);
    // The value is above 4294967295, so it would not survive a pass through 32 bits.
    xml.setInteger("D:getcontentlength", 0, 9876543210LL, root);
    EXPECT_EQ(printed(xml), "<?xml version=\"1.0\" ?>\n"
                            "<D:prop xmlns:D=\"DAV:\">\n"
                            "    <D:name>a&amp;b&lt;c&gt;</D:name>\n"
                            "    <D:getcontentlength>9876543210</D:getcontentlength>\n"
                            "</D:prop>\n");
    BaseString* text = xml.toString(0);
    EXPECT_EQ(std::string(text->bytes(), text->length()), printed(xml));
}

}  // namespace
