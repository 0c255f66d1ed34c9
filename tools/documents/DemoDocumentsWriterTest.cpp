#include "platform/testing/ShellCommand.h"
#include "tools/documents/DemoDocumentsWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/TemporaryFolder.h"

namespace {

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DemoDocumentsWriter, TheToolWritesStampedOnePagePDFsWhereTheBrowserLooks)
{
    TemporaryFolder folder("pelindor-demo-documents");
    const ShellCommand tool =
        ShellCommand::run(std::string(DOCUMENTS_DEMO_TOOL) + " '" + folder.path() + "/Documents' 2>&1");
    ASSERT_EQ(tool.status, 0) << tool.output;
    const std::string& output = tool.output;
    for (const std::string& code : DemoDocumentsWriter::aerodromes()) {
        for (const char* name : {" VAC.pdf", " Aerodrome.pdf"}) {
            const std::string path = folder.path() + "/Documents/Airport charts/" + code + "/" + code + name;
            EXPECT_NE(output.find(path + "\n"), std::string::npos) << path;
            const std::string pdf = read(path);
            EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << path;
            EXPECT_NE(pdf.find("%%EOF"), std::string::npos) << path << " is whole";
            EXPECT_NE(pdf.find("(Synthetic - not for navigation)"), std::string::npos) << path << " says what it is";
            EXPECT_NE(pdf.find("/Count 1"), std::string::npos) << path << " has one page";
        }
    }
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/Documents/Flight notes/Checklist.pdf"));

    EXPECT_FALSE(DemoDocumentsWriter::writeChart(folder.path() + "/missing/folder/x.pdf", "x", "y"));
}

}  // namespace
