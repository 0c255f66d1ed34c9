/*
 * Runs the parser over bodies built in memory and checks the fields, the files on disk and the
 * bytes consumed. textPart, filePart and closing assemble a body, and Upload feeds it through a
 * ScriptedStream in steps of a chosen size, parses it at once and keeps the result. Small steps
 * split delimiters across reads, and a Content-Length larger than the body imitates a broken
 * connection. An Upload must outlive the checks on its files, because its destructor removes their
 * folders.
 */
#include "qlx/http/HTTPFormParser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/files/BaseFile.h"
#include "qlx/http/HTTPTestSupport.h"

namespace {

// With the "\r\n--" before it, the parser's delimiter is 32 bytes long.
const std::string kBoundary = "----pelindorBoundary7MA4YWxk";

// The last CRLF is not part of the value: it belongs to the delimiter that follows.
std::string textPart(const std::string& name, const std::string& value)
{
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

std::string filePart(const std::string& name, const std::string& fileName, const std::string& content)
{
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

std::string closing()
{
    return "--" + kBoundary + "--\r\n";
}

// Bytes that look like a boundary in places where none is.
std::string trickyContent(std::size_t length)
{
    std::string content;
    // A real delimiter never forms: the extra byte after each piece stands between a CRLF at its
    // end and the next piece, so the full boundary never follows a CRLF directly.
    const std::string pieces[] = {"\r\n--" + kBoundary.substr(0, 10), "--" + kBoundary, "\r\n\r\n", "\r\n-", "x"};
    for (std::size_t i = 0; content.size() < length; ++i) {
        content += pieces[i % 5];
        content += static_cast<char>(i * 31);
    }
    content.resize(length);
    return content;
}

// Parses a body delivered in reads of at most `step` bytes; the upload
// folders are removed when it goes.
struct Upload {
    Upload(const std::string& body, uint32_t step = UINT32_MAX, const std::string& contentLength = "",
           const std::string& contentType = "multipart/form-data; boundary=" + kBoundary)
        : stream(adoptRef(new ScriptedStream(body, step)))
    {
        auto* headers = new (0) BaseTypedDictionary<BaseString>();
        headers->setObjectForCStringKey(new (0) BaseString(contentType.c_str()), "content-type");
        // A given contentLength replaces the true size, so a test can announce more than the
        // stream holds.
        const std::string length = contentLength.empty() ? std::to_string(body.size()) : contentLength;
        headers->setObjectForCStringKey(new (0) BaseString(length.c_str()), "content-length");
        parser = adoptRef(new HTTPFormParser(stream, headers));
        fields = parser->parse();
    }
    ~Upload()
    {
        // The fields belong to the parser, which is still alive here: members are destroyed only
        // after the destructor's body has run.
        for (BaseDictionary::ConstIterator field(fields); field; field.next()) {
            const std::string value = textOf(static_cast<BaseString*>(field.value()));
            // Text fields share the dictionary with uploads; only a value with the upload folder's
            // prefix is treated as a path to remove.
            if (value.find("/HTTPUpload-") != std::string::npos) {
                std::error_code ignored;
                std::filesystem::remove_all(std::filesystem::path(value).parent_path(), ignored);
            }
        }
    }
    std::string field(const char* name) const
    {
        return textOf(static_cast<BaseString*>(fields->objectForCStringKey(name)));
    }

    BaseRef<ScriptedStream> stream;
    BaseRef<HTTPFormParser> parser;
    BaseDictionary* fields = nullptr;
};

TEST(HTTPFormParser, TextAndFileFieldsInEitherOrder)
{
    BaseAutoreleasePool pool;
    // More than three blocks of 65535 bytes, so even the largest step needs several fills.
    const std::string content = trickyContent(200000);
    const std::string orders[] = {
        textPart("destPath", "Navplans") + filePart("datafile", "route.gpx", content) + closing(),
        filePart("datafile", "route.gpx", content) + textPart("destPath", "Navplans") + closing(),
    };
    for (const std::string& body : orders) {
        // With steps of 7 bytes a delimiter of 32 bytes is spread over at least five reads, so the
        // tail kept in the buffer has to work.
        for (uint32_t step : {UINT32_MAX, 1000u, 7u}) {
            Upload upload(body, step);
            EXPECT_TRUE(upload.parser->isComplete());
            EXPECT_EQ(upload.fields->count(), 2u);
            EXPECT_EQ(upload.field("destPath"), "Navplans");
            const std::string path = upload.field("datafile");
            EXPECT_EQ(std::filesystem::path(path).filename(), "route.gpx");
            EXPECT_EQ(std::filesystem::path(path).parent_path().parent_path(),
                      std::filesystem::path(textOf(BaseFile::temporaryDirectory())));
            // Compared inside EXPECT_TRUE, so a mismatch does not print 200000 bytes.
            EXPECT_TRUE(readWholeFile(path) == content) << "step " << step;
            // The CRLF after the closing boundary counts too, because the parser reads on to the
            // announced length.
            EXPECT_EQ(upload.parser->consumed(), static_cast<int64_t>(body.size()));
        }
    }
}

TEST(HTTPFormParser, UploadedNamesStayInTheirOwnFolders)
{
    BaseAutoreleasePool pool;
    // The first two names both come down to "evil.txt", so only separate folders keep the second
    // upload from replacing the first. The name ".." leaves no usable file name.
    const std::string body = filePart("a", "../../../etc/evil.txt", "first") + filePart("b", "evil.txt", "second") +
                             filePart("c", "..", "refused") + textPart("after", "kept") +
                             filePart("d", "", "") + closing();
    Upload upload(body);
    EXPECT_TRUE(upload.parser->isComplete());
    const std::string a = upload.field("a");
    const std::string b = upload.field("b");
    EXPECT_EQ(std::filesystem::path(a).filename(), "evil.txt");
    EXPECT_EQ(std::filesystem::path(b).filename(), "evil.txt");
    EXPECT_NE(a, b);
    EXPECT_EQ(readWholeFile(a), "first");
    EXPECT_EQ(readWholeFile(b), "second");
    // Masks out the owner's bits: group and others must have no permission on the folder.
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(a).parent_path()).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    // A refused name drops its part, not the rest; an empty file input is an
    // empty value.
    EXPECT_EQ(upload.fields->objectForCStringKey("c"), nullptr);
    EXPECT_EQ(upload.field("after"), "kept");
    EXPECT_EQ(upload.field("d"), "");
}

TEST(HTTPFormParser, PreambleEpilogueAndQuotedBoundary)
{
    BaseAutoreleasePool pool;
    // The value holds a CRLF of its own, which must not end it, since only the full delimiter
    // does.
    const std::string body = "This is the preamble.\r\n" + textPart("note", "line one\r\nline two") + closing() +
                             "epilogue bytes";
    // Places the boundary in quotes after another parameter and mixes the case of the media type,
    // which the parser does not look at.
    Upload upload(body, 5, "", "Multipart/Form-Data; charset=utf-8; boundary=\"" + kBoundary + "\"");
    EXPECT_TRUE(upload.parser->isComplete());
    EXPECT_EQ(upload.field("note"), "line one\r\nline two");
    EXPECT_EQ(upload.parser->consumed(), static_cast<int64_t>(body.size()));
}

TEST(HTTPFormParser, ABodyCutShortKeepsNoPartialFile)
{
    BaseAutoreleasePool pool;
    // The process id sets this file apart from those of other runs in the same temporary folder,
    // which is searched below.
    const std::string name = "cut-short-" + std::to_string(::getpid()) + ".hpk";
    const std::string whole =
        textPart("destPath", "Maps") + filePart("datafile", name, trickyContent(50000)) + closing();
    // The 20000 missing bytes take the closing boundary and the end of the 50000-byte file, while
    // Content-Length still announces the whole body. The parser thus asks for more in the middle
    // of the file and gets nothing.
    Upload upload(whole.substr(0, whole.size() - 20000), 4096, std::to_string(whole.size()));
    EXPECT_FALSE(upload.parser->isComplete());
    EXPECT_EQ(upload.field("destPath"), "Maps");
    EXPECT_EQ(upload.fields->objectForCStringKey("datafile"), nullptr);
    // The path is not in the fields, so the file can only be looked for in all the upload folders.
    for (const auto& entry : std::filesystem::directory_iterator(textOf(BaseFile::temporaryDirectory()))) {
        if (entry.path().filename().string().rfind("HTTPUpload-", 0) == 0) {
            EXPECT_FALSE(std::filesystem::exists(entry.path() / name)) << entry.path();
        }
    }
}

TEST(HTTPFormParser, MalformedBodiesEndTheParse)
{
    BaseAutoreleasePool pool;
    // The limits are passed narrowly: a boundary of 71 characters where 70 are allowed, a value of
    // 65537 bytes where 65536 are, and a header line of 16384 bytes plus the 8 of "X-Long: ". An
    // empty contentType stands for the usual one with kBoundary.
    const struct {
        std::string body;
        std::string contentType;
    } cases[] = {
        {textPart("a", "1") + closing(), "multipart/form-data"},                            // no boundary
        {textPart("a", "1") + closing(), "multipart/form-data; boundary=" + std::string(71, 'b')},
        {"--" + kBoundary + "junk\r\n\r\nvalue\r\n" + closing(), ""},                    // no CRLF after it
        {textPart("big", std::string(HTTPFormParser::kMaximumFieldLength + 1, 'v')) + closing(), ""},
        {"--" + kBoundary + "\r\nX-Long: " + std::string(HTTPFormParser::kMaximumPartHeaderLength, 'h') +
             "\r\n\r\nv\r\n" + closing(),
         ""},
    };
    for (const auto& c : cases) {
        Upload upload(c.body, UINT32_MAX, "",
                      c.contentType.empty() ? "multipart/form-data; boundary=" + kBoundary : c.contentType);
        EXPECT_FALSE(upload.parser->isComplete()) << c.body.substr(0, 80);
        // In each row the fault lies in the boundary or the first part, so no field can have been
        // completed before it.
        EXPECT_EQ(upload.fields->count(), 0u) << c.body.substr(0, 80);
    }
}

}  // namespace
