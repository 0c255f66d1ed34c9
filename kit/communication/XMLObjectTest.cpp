/*
 * Checks XMLObject from both ends: XML already in memory goes through parseData, and replies from
 * a scripted local server go through the asynchronous request. The in-memory tests share two
 * helpers, one that builds a root from a string and one that turns the text at a path into a
 * comparable string. The request test runs the loop until the callback has been recorded, and only
 * then reads the tree.
 */
#include "kit/communication/XMLObject.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/communication/CommunicationTestSupport.h"
#include "qlx/client/ClientTestSupport.h"

namespace {

Ref<XMLObject> parsed(const std::string& xml)
{
    Ref<XMLObject> root = XMLObject::xmlObject();
    Ref<NSData> data = NSData::dataWithBytes(xml.data(), xml.size());
    (void)root->parseData(data.get());  // each test checks what was parsed, or not
    return root;
}

// A null content becomes "(nil)", so a missing element and an element without text give the same
// result here.
std::string contentAt(XMLObject* root, const char* path)
{
    NSString* content = root->contentAtPath(path);
    return content ? content->text() : "(nil)";
}

TEST(XMLObjectTest, PathsWalkTheFirstChildOfEachName)
{
    Ref<XMLObject> root = parsed(
        "<plan xmlns='urn:plan' xmlns:w='urn:w'><leg id='1'><w:to>LFPO</w:to></leg><leg id='2'><w:to>LFRS</w:to>"
        "</leg><empty/></plan>");
    ASSERT_TRUE(root->valid());
    EXPECT_EQ(root->name(), nullptr);
    XMLObject* plan = root->elementAtPath("plan");
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->parent(), root.get());

    struct Case {
        const char* path;
        const char* content;
    };
    // Both legs hold a "to", and LFPO rather than LFRS shows that the first one wins. The path
    // says "to" although the document writes "w:to", so steps match names without their prefix.
    for (const Case& c : {Case {"plan.leg.to", "LFPO"}, Case {"plan.empty", "(nil)"}, Case {"plan.nothing", "(nil)"},
                          Case {"", "(nil)"}, Case {"plan.leg.to.deeper", "(nil)"}})
        EXPECT_EQ(contentAt(root.get(), c.path), c.content) << c.path;
    EXPECT_EQ(root->elementAtPath(""), nullptr);

    auto legs = plan->elementsOfName("leg");
    ASSERT_EQ(legs.size(), 2u);
    Ref<NSObject> id = legs[1]->attributesDict()->objectForKey(NSString::stringWithUTF8String("id").get());
    EXPECT_EQ(static_cast<NSString*>(id.get())->text(), "2");
    EXPECT_TRUE(plan->elementsOfName("none").empty());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(root->description().rfind("* {(null)=(null)} [ Children : (* {plan=", 0), 0u);
}

TEST(XMLObjectTest, EntitiesFromOutsideTheDocumentAreNeverRead)
{
    TemporaryDevice device;
    const std::string secret = device.root() + "/secret.txt";
    TemporaryDevice::writeFile(secret, "TOP SECRET");
    Ref<XMLObject> root = parsed("<?xml version='1.0'?><!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + secret +
                                 "'>]><r>&x;&amp;</r>");
    const std::string content = contentAt(root.get(), "r");
    // The file exists and is readable, so missing text means the entity was not loaded; whatever
    // else the content holds is left open.
    EXPECT_EQ(content.find("TOP SECRET"), std::string::npos) << content;
}

TEST(XMLObjectTest, BrokenXMLIsInvalid)
{
    for (const std::string& xml : {std::string("<a><b></a>"), std::string(""), std::string("not xml")})
        EXPECT_FALSE(parsed(xml)->valid()) << xml;
}

TEST(XMLObjectTest, AReplyIsParsedBeforeTheCallback)
{
    ScriptedHttpServer server;
    server.setResource("/flightplan", "<answer><status>accepted</status></answer>");
    server.setResource("/broken", "<answer>");
    Ref<CallbackTarget> target(new CallbackTarget());
    Ref<NSData> body = NSData::dataWithBytes("<plan/>", 7);
    std::vector<Ref<XMLObject>> requests;
    // Each request is called back before the next is posted, so calls[i] belongs to requests[i].
    for (const char* path : {"/flightplan", "/broken"}) {
        requests.push_back(
            XMLObject::xmlObjectFromURLAsync(server.url(path), target, &CallbackTarget::record, body.get(), "text/xml"));
        EXPECT_TRUE(requests.back()->highPriority());
        ASSERT_TRUE(runLoopUntil([&] { return target->calls.size() == requests.size(); })) << path;
    }
    EXPECT_TRUE(target->calls[0].valid);
    EXPECT_EQ(contentAt(requests[0].get(), "answer.status"), "accepted");
    EXPECT_FALSE(target->calls[1].valid);
}

}  // namespace
