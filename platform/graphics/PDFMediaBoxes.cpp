/*
 * Opens the document afresh from its path and collects one standardized rectangle per page, in
 * page order.
 */
#include "platform/graphics/PDFMediaBoxes.h"

#include <PDFDoc.h>

std::vector<CGRect> PDFMediaBoxes(const std::string& path)
{
    PDFDoc document(std::make_unique<GooString>(path));
    std::vector<CGRect> boxes;
    if (!document.isOk())
        return boxes;
    for (int number = 1; number <= document.getNumPages(); ++number) {
        const Page* page = document.getCatalog()->getPage(number);
        const PDFRectangle* media = page ? page->getMediaBox() : nullptr;
        // A page without a box still gets an entry, so index i stays page i + 1.
        boxes.push_back(media ? CGRectStandardize(CGRectMake(media->x1, media->y1, media->x2 - media->x1,
                                                             media->y2 - media->y1))
                              : CGRectZero);
    }
    return boxes;
}
