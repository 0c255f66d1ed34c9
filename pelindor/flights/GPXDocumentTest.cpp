#include "pelindor/flights/GPXDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pelindor/flights/GpxTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/BaseStringText.h"

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

BaseObject* at(BaseObject* object, const char* keyPath) { return object->valueForKeyPath(baseString(keyPath)); }

std::string textAt(BaseObject* object, const char* keyPath)
{
    return textOf(dynamic_cast<BaseString*>(at(object, keyPath)));
}

BaseDictionary* pointAt(BaseDictionary* content, const char* list, uint32_t index)
{
    auto* points = dynamic_cast<BaseArray*>(at(content, list));
    return points && index < points->count() ? dynamic_cast<BaseDictionary*>(points->objectAtIndex(index)) : nullptr;
}

class GPXDocumentTest : public ::testing::Test {
protected:
    BaseString* written(const char* name) { return baseString(folder.path() + "/" + name); }

    // Writes the content, checks the file against the GPX 1.1 schema, and reads it back.
    BaseDictionary* roundTrip(BaseDictionary* content, const char* name = "out.gpx")
    {
        EXPECT_TRUE(GPXDocument::save(content, written(name)));
        expectValid(name);
        return GPXDocument::load(written(name));
    }

    void expectValid(const char* name)
    {
        ToolRun run = checkValidGPX11(folder.path() + "/" + name);
        if (run.status == -2)
            std::fprintf(stderr, "schema validity not checked: %s\n", run.output.c_str());
        else
            EXPECT_EQ(run.status, 0) << run.output;
    }

    // The written file's text for a content holding one waypoint with the
    // fields given, checked against the schema.
    std::string writtenPoint(std::initializer_list<std::pair<const char*, const char*>> fields)
    {
        BaseDictionary* point = new (0) BaseDictionary;
        point->setCStringForCStringKey("1", "lat");
        point->setCStringForCStringKey("2", "lon");
        for (auto [key, value] : fields)
            point->setCStringForCStringKey(value, key);
        BaseArray* points = new (0) BaseArray;
        points->addObject(point);
        BaseDictionary* content = new (0) BaseDictionary;
        content->setObjectForCStringKey(points, "waypoints");
        EXPECT_TRUE(GPXDocument::save(content, written("point.gpx")));
        expectValid("point.gpx");
        return readText(folder.path() + "/point.gpx");
    }

    BaseAutoreleasePool pool;
    TemporaryFolder folder {"pelindor-gpx"};
};

TEST_F(GPXDocumentTest, FixturesReadWriteAndReadToTheSameTree)
{
    for (const char* fixture : {"testdata/full.gpx", "testdata/empty-parts.gpx"}) {
        BaseDictionary* first = GPXDocument::load(baseString(fixture));
        ASSERT_TRUE(first) << fixture;
        BaseDictionary* second = roundTrip(first);
        ASSERT_TRUE(second) << fixture;
        // The root attributes are the writer's own; everything else reads the same.
        for (const char* key : {"creator", "xmlns", "xmlns:xsi", "xsi:schemaLocation"}) {
            first->removeObjectForCStringKey(key);
            second->removeObjectForCStringKey(key);
        }
        EXPECT_TRUE(first->isEqual(second)) << fixture << "\nfirst: " << textOf(first->toString(BaseFormatJSON))
                                            << "\nsecond: " << textOf(second->toString(BaseFormatJSON));
    }
}

TEST_F(GPXDocumentTest, TheTreeOfAFullFile)
{
    BaseDictionary* content = GPXDocument::load(baseString("testdata/full.gpx"));
    ASSERT_TRUE(content);
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {"version", "1.1"},
        {"creator", "Hand written"},
        {"xmlns", "http://www.topografix.com/GPX/1/1"},
        {"metadata.desc", "Three fields & a lake"},
        {"metadata.author.email", "pilot@example.invalid"},
        {"metadata.author.link.url", "https://example.invalid/pilot"},
        {"metadata.author.link.mime", "text/html"},
        {"metadata.copyright.author", "A. Pilot"},
        {"metadata.copyright.year", "2026"},
        {"metadata.link.text", "Loop"},
        {"metadata.time", "2026-01-31T09:05:07Z"},  // from the RFC 1123 form
        {"metadata.bounds.maxlon", "7.600000"},
        {"metadata.extensions.extensions.userDefinedSpeed", "55.5"},
        {"routes.0.name", "Loop"},
        {"routes.0.extensions.extensions.global_wind_dir", "270"},
        {"routes.0.waypoints.1.extensions.main_runway_orientation", "70"},
        {"routes.0.waypoints.2.magvar", "2.5"},
        {"tracks.0.segments.0.waypoints.1.time", "2026-01-31T09:06:07Z"},
        {"tracks.0.segments.0.extensions.extensions.quality", "good"},
        {"waypoints.0.time", "2026-01-31T09:05:07Z"},
        {"waypoints.0.link.url", "https://example.invalid/lszb"},
        {"waypoints.0.extensions.wind.dir", "270"},
        {"waypoints.1.cmt", "turn <left>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textAt(content, c.path), c.text) << c.path;
    EXPECT_EQ(dynamic_cast<BaseArray*>(at(content, "tracks.0.segments"))->count(), 2u);
}

TEST_F(GPXDocumentTest, PythonReadsTheSamePointsInTheWrittenFile)
{
    BaseDictionary* content = GPXDocument::load(baseString("testdata/full.gpx"));
    ASSERT_TRUE(content);
    ASSERT_TRUE(GPXDocument::save(content, written("full.gpx")));
    ToolRun run = pointsReadByPython(folder.path() + "/full.gpx");
    if (run.status == -2)
        GTEST_SKIP() << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "wpt 46.900000 7.500000 name=LSZB type=Aerodrome ele=510.0 "
              "children=ele,time,name,desc,link,sym,type,fix,sat,extensions\n"
              "wpt 46.950000 7.450000 name=P1 type= ele= children=geoidheight,name,cmt\n"
              "rtept 46.900000 7.500000 name=LSZB type=Aerodrome ele=510 children=ele,name,type\n"
              "rtept 47.000000 7.600000 name=LSZG type=Aerodrome ele=430 children=ele,name,type,extensions\n"
              "rtept 46.800000 7.400000 name=VOR type=VOR ele= children=magvar,name,type\n"
              "trkpt 46.900000 7.500000 name= type= ele=510 children=ele,time\n"
              "trkpt 46.910000 7.510000 name= type= ele=650 children=ele,time\n"
              "trkpt 46.920000 7.520000 name= type= ele=700 children=ele\n");
}

TEST_F(GPXDocumentTest, BadFilesAreRefusedAndLeftAlone)
{
    for (const char* fixture : {"testdata/no-creator.gpx", "testdata/no-version.gpx", "testdata/no-gpx.gpx",
                                "testdata/not-xml.gpx", "testdata/truncated.gpx", "testdata/missing.gpx"}) {
        std::string before = readText(fixture);
        GPXDocument* document = new GPXDocument;
        EXPECT_FALSE(document->readFile(baseString(fixture))) << fixture;
        EXPECT_EQ(document->content()->count(), 0u) << fixture;
        BaseObject::release(document);
        EXPECT_FALSE(GPXDocument::load(baseString(fixture))) << fixture;
        EXPECT_EQ(readText(fixture), before) << fixture;
    }
}

TEST_F(GPXDocumentTest, APointWithoutLongitudeIsReadButNotWritten)
{
    BaseDictionary* content = GPXDocument::load(baseString("testdata/minimal.gpx"));
    ASSERT_TRUE(content);
    BaseDictionary* partial = pointAt(content, "waypoints", 1);
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->count(), 1u);
    EXPECT_EQ(textAt(partial, "lat"), "3");
    BaseDictionary* again = roundTrip(content);
    ASSERT_TRUE(again);
    EXPECT_EQ(dynamic_cast<BaseArray*>(at(again, "waypoints"))->count(), 1u);
}

TEST_F(GPXDocumentTest, TimesAreWrittenInTheSchemaFormOrLeftOut)
{
    struct Case {
        const char* given;
        const char* read;  // "<null>": no time written
    } cases[] = {
        {"2026-01-31T09:05:07Z", "2026-01-31T09:05:07Z"},
        {"Sat, 31 Jan 2026 09:05:07 GMT", "2026-01-31T09:05:07Z"},
        {"Tue, 01 Dec 2026 23:59:59 GMT", "2026-12-01T23:59:59Z"},
        {"2026-01-31T09:05:07.250Z", "2026-01-31T09:05:07.250Z"},
        {"2026-01-31T09:05:07+02:00", "2026-01-31T09:05:07+02:00"},
        {"Sat, 31 Foo 2026 09:05:07 GMT", "<null>"},
        {"2026-01-31 09:05:07", "<null>"},
        {"yesterday", "<null>"},
    };
    for (const Case& c : cases) {
        // Every file written validates, whatever time it was given.
        std::string text = writtenPoint({{"time", c.given}});
        EXPECT_EQ(text.find("<time>") != std::string::npos, std::string(c.read) != "<null>") << c.given << "\n" << text;
        BaseDictionary* content = GPXDocument::load(written("point.gpx"));
        ASSERT_TRUE(content) << c.given;
        EXPECT_EQ(textAt(content, "waypoints.0.time"), c.read) << c.given;
    }
    // The metadata's time follows the same rule.
    BaseDictionary* metadata = new (0) BaseDictionary;
    metadata->setCStringForCStringKey("Sat, 31 Jan 2026 09:05:07 GMT", "time");
    BaseDictionary* content = new (0) BaseDictionary;
    content->setObjectForCStringKey(metadata, "metadata");
    BaseDictionary* again = roundTrip(content);
    ASSERT_TRUE(again);
    EXPECT_EQ(textAt(again, "metadata.time"), "2026-01-31T09:05:07Z");
}

TEST_F(GPXDocumentTest, TextsAreWrittenSoTheyReadBackWhole)
{
    struct Case {
        const char* name;
        const char* fragment;  // how the file holds it
    } cases[] = {
        {"a<b", "<name><![CDATA[a<b]]></name>"},
        {"Z\xC3\xBCrich <b>", "<name>Z\xC3\xBCrich &lt;b&gt;</name>"},
        {"x]]>y<z", "<name>x]]&gt;y&lt;z</name>"},
        {"plain", "<name>plain</name>"},
    };
    for (const Case& c : cases) {
        std::string text = writtenPoint({{"name", c.name}});
        EXPECT_NE(text.find(c.fragment), std::string::npos) << c.name << "\n" << text;
        BaseDictionary* content = GPXDocument::load(written("point.gpx"));
        ASSERT_TRUE(content) << c.name;
        EXPECT_EQ(textAt(content, "waypoints.0.name"), c.name);
    }
    // What XML cannot carry is cleaned, so the file stays well-formed.
    writtenPoint({{"name", "a\x1F" "b\x01\xFF"}});
    BaseDictionary* content = GPXDocument::load(written("point.gpx"));
    ASSERT_TRUE(content);
    EXPECT_EQ(textAt(content, "waypoints.0.name"), "ab\xEF\xBF\xBD");
}

TEST_F(GPXDocumentTest, MetadataRulesOfAuthorsAndBounds)
{
    // An author with a link but no e-mail: read without the link.
    std::string noEmail = folder.path() + "/author.gpx";
    std::ofstream(noEmail) << R"(<gpx version="1.1" creator="x"><metadata><author><name>N</name>)"
                              R"(<link href="https://example.invalid"/></author>)"
                              R"(<bounds minlat="1" minlon="2" maxlon="4"/></metadata></gpx>)";
    BaseDictionary* content = GPXDocument::load(baseString(noEmail));
    ASSERT_TRUE(content);
    EXPECT_EQ(textAt(content, "metadata.author.name"), "N");
    EXPECT_FALSE(at(content, "metadata.author.link"));
    // Bounds read up to the first missing value; such bounds are not written.
    EXPECT_EQ(textAt(content, "metadata.bounds.minlon"), "2");
    EXPECT_FALSE(at(content, "metadata.bounds.maxlon"));
    BaseDictionary* again = roundTrip(content);
    ASSERT_TRUE(again);
    EXPECT_FALSE(at(again, "metadata.bounds"));
    EXPECT_EQ(textAt(again, "metadata.author.name"), "N");

    // An e-mail with two "@": no email element.
    content->setObjectForCStringKey(nullptr, "metadata");
    BaseDictionary* author = new (0) BaseDictionary;
    author->setCStringForCStringKey("a@b@c", "email");
    BaseDictionary* metadata = new (0) BaseDictionary;
    metadata->setObjectForCStringKey(author, "author");
    content->setObjectForCStringKey(metadata, "metadata");
    ASSERT_TRUE(GPXDocument::save(content, written("email.gpx")));
    EXPECT_EQ(readText(folder.path() + "/email.gpx").find("<email"), std::string::npos);
}

TEST_F(GPXDocumentTest, ExtensionsGoInTheirOwnNamespaceAndReadInEitherForm)
{
    // A route's extension children as a caller gives them: written under one
    // extensions element, read back one "extensions" level deeper.
    BaseDictionary* wind = new (0) BaseDictionary;
    wind->setCStringForCStringKey("270", "dir");
    BaseDictionary* extensions = new (0) BaseDictionary;
    extensions->setObjectForCStringKey(wind, "wind");
    extensions->setCStringForCStringKey("ignored", "not a name");
    BaseDictionary* route = new (0) BaseDictionary;
    route->setCStringForCStringKey("R", "name");
    route->setObjectForCStringKey(extensions, "extensions");
    BaseArray* routes = new (0) BaseArray;
    routes->addObject(route);
    BaseDictionary* content = new (0) BaseDictionary;
    content->setObjectForCStringKey(routes, "routes");
    BaseDictionary* read = roundTrip(content);
    ASSERT_TRUE(read);
    EXPECT_EQ(textAt(read, "routes.0.extensions.extensions.wind.dir"), "270");
    std::string text = readText(folder.path() + "/out.gpx");
    EXPECT_NE(text.find("<pelindor:wind>"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("xmlns:pelindor=\"") + GPXDocument::kExtensionsNamespace), std::string::npos);
    EXPECT_EQ(text.find("not a name"), std::string::npos);

    // An older file with extension elements in no namespace reads alike.
    std::string old = folder.path() + "/old.gpx";
    std::ofstream(old) << R"(<gpx version="1.1" creator="x"><rte><name>R</name>)"
                          R"(<extensions><wind><dir>270</dir></wind></extensions></rte></gpx>)";
    BaseDictionary* oldContent = GPXDocument::load(baseString(old));
    ASSERT_TRUE(oldContent);
    EXPECT_TRUE(at(oldContent, "routes.0")->isEqual(at(read, "routes.0")));
}

TEST_F(GPXDocumentTest, AnExtensionElementWithTextReadsAsItsText)
{
    // Text beside child elements is the element's value; children alone,
    // however indented, make a level of their own.
    const std::string path = folder.path() + "/mixed.gpx";
    std::ofstream(path) << R"(<gpx version="1.1" creator="x" xmlns:ext="urn:example:ext">)"
                           R"(<wpt lat="1" lon="2"><extensions>)"
                           R"(<ext:ddd>eee<ext:fff>ggg</ext:fff></ext:ddd>)"
                           "\n  <ext:wind>\n    <ext:dir>270</ext:dir>\n  </ext:wind>\n"
                           R"(</extensions></wpt>)"
                           R"(<rte><extensions><ext:ddd>eee<ext:fff>ggg</ext:fff></ext:ddd></extensions></rte></gpx>)";
    BaseDictionary* content = GPXDocument::load(baseString(path));
    ASSERT_TRUE(content);
    EXPECT_EQ(textAt(content, "waypoints.0.extensions.ddd"), "eee");
    EXPECT_EQ(textAt(content, "routes.0.extensions.extensions.ddd"), "eee");
    EXPECT_EQ(textAt(content, "waypoints.0.extensions.wind.dir"), "270");
}

TEST_F(GPXDocumentTest, OnlyWhatTheContentHoldsIsWritten)
{
    BaseDictionary* point = new (0) BaseDictionary;
    point->setCStringForCStringKey("1", "lat");
    point->setCStringForCStringKey("2", "lon");
    BaseArray* points = new (0) BaseArray;
    points->addObject(point);
    BaseDictionary* content = new (0) BaseDictionary;
    content->setObjectForCStringKey(points, "waypoints");
    content->setCStringForCStringKey("9.9", "version");
    ASSERT_TRUE(GPXDocument::save(content, written("points.gpx")));
    std::string text = readText(folder.path() + "/points.gpx");
    for (const char* absent : {"<metadata", "<rte", "<trk", "9.9"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(text.find("<wpt lat=\"1\" lon=\"2\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("version=\"1.1\""), std::string::npos);
}

TEST_F(GPXDocumentTest, FormatsAndFailedWrites)
{
    GPXDocument* document = new GPXDocument;
    ASSERT_TRUE(document->readFile(baseString("testdata/minimal.gpx")));
    EXPECT_TRUE(document->writeFile(written("content.json"), 1));
    EXPECT_EQ(readText(folder.path() + "/content.json").substr(0, 1), "{");
    EXPECT_FALSE(document->writeFile(written("other"), 2));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/other"));
    EXPECT_FALSE(document->writeFile(baseString(folder.path() + "/no/such/folder/out.gpx"), 0));
    BaseObject::release(document);
}

}  // namespace
