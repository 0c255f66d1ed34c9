// Small PDF files for the tests of the PDF reader and converter (header
// only): each page has a media box, an optional crop box and a content
// stream of plain drawing operators.
#pragma once

#include <fstream>
#include <string>
#include <vector>

struct PDFTestPage {
    std::string mediaBox;      // "0 0 200 400"
    std::string cropBox;       // empty: none
    std::string content;       // "1 0 0 rg 0 0 100 100 re f"
};

// Objects are numbered from 1: catalog, page tree, then each page followed by its stream, so three
// pages are objects 3, 5 and 7 with streams 4, 6 and 8. Offsets are noted as the file grows, so
// nothing may be inserted ahead of them later.
inline std::string makeTestPDF(const std::vector<PDFTestPage>& pages)
{
    // Object 2 stays blank until the loop has gathered the page references.
    std::vector<std::string> objects {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (const PDFTestPage& page : pages) {
        const std::size_t number = objects.size() + 1;
        kids += std::to_string(number) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + page.mediaBox + "] " +
                          (page.cropBox.empty() ? "" : "/CropBox [" + page.cropBox + "] ") + "/Contents " +
                          std::to_string(number + 1) + " 0 R >>");
        // The length covers the content alone, not the line breaks around it.
        objects.push_back("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content +
                          "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    std::string file = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        std::string digits = std::to_string(offset);
        // A cross-reference entry takes exactly 20 bytes, hence the zero padding and the space
        // before the newline: the first object, at offset 9, becomes 0000000009.
        file += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return file;
}

inline void writeTestPDF(const std::string& path, const std::vector<PDFTestPage>& pages)
{
    // Binary mode keeps each newline one byte long, which the offsets rely on.
    std::ofstream(path, std::ios::binary) << makeTestPDF(pages);
}
