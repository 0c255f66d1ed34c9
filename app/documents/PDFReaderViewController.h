// PDFReaderViewController: the PDF reader, a PDFView showing the document at
// pdfPath a page at a time. The documents browser opens PDF files with it
// (displayDocumentAtPath), inside a navigation controller whose done button
// dismisses it. Main thread only.
#pragma once

#include <string>

#include "app/documents/PDFView.h"
#include "platform/ui/UIViewController.h"

class PDFReaderViewController : public UIViewController {
public:
    static Ref<PDFReaderViewController> createController();
    // Files whose lower-cased extension is "pdf".
    static bool canHandleFileAtPath(const std::string& path);
    // Presents a reader of the file over the presenter, in a navigation
    // controller with a done button.
    static void displayDocumentAtPath(UIViewController* presenter, const std::string& path);

    const std::string& pdfPath() const noexcept { return pdfPath_; }
    void setPdfPath(std::string path) { pdfPath_ = std::move(path); }
    PDFView* pdfView();

    void loadView() override;
    // Loads the document again (page 1, zoom 1) and takes its name as the title.
    void viewDidAppear(bool animated) override;
    void dismiss();
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) const override { return true; }
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) override;

private:
    std::string pdfPath_;
};
