// Feeds arbitrary bytes to the PDF reader as a file it opens: the document
// loads through poppler (or does not), and every page is laid out in the
// reader's view. Whatever the input, loading and paging never crash, hang or
// leak, and no page geometry that reaches the layers is anything but finite:
// a page that cannot be sized is hidden instead.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "app/documents/PDFView.h"
#include "platform/foundation/NSString.h"

namespace {

bool finite(CGRect r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        char name[] = "/tmp/pelindor-pdf-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        return std::string(name);
    }();
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    auto view = makeRef<PDFView>(CGRectMake(0, 0, 320, 480));
    view->loadPDFAtURL(NSURL::fileURLWithPath(NSString::stringWithUTF8String(path.c_str()).get()).get());
    const int pages = view->pagesCount();
    if (pages < 0 || view->pageNumber() != (pages > 0 ? 1 : 0))
        __builtin_trap();
    // A bounded walk through the pages, each laid out as the reader shows it.
    for (int step = 0; step < 16 && view->pageNumber() < pages; ++step) {
        const CGRect media = CGPDFPageGetBoxRect(view->pdf()->page(static_cast<std::size_t>(view->pageNumber())),
                                                 kCGPDFMediaBox);
        if (!finite(media))
            __builtin_trap();
        if (!view->pdfLayer()->isHidden() && (!finite(view->pdfLayer()->bounds()) || !finite(view->pageBox())))
            __builtin_trap();
        view->displayNextPage();
    }
    view->hideControls();
    return 0;
}
