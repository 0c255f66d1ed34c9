/*
 * Shows one PDF file in a PDFView, either alone or inside a navigation controller presented over
 * another screen. The path has to be set before the view appears, because appearing is what loads
 * the file and sets the title. Rotation leads to a new layout of the view's layers, and dismissal
 * goes through the presenter.
 */
#include "app/documents/PDFReaderViewController.h"

#include <algorithm>
#include <filesystem>

#include "platform/foundation/NSString.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"

Ref<PDFReaderViewController> PDFReaderViewController::createController() { return makeRef<PDFReaderViewController>(); }

bool PDFReaderViewController::canHandleFileAtPath(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    // Taking the byte as unsigned matters: tolower is undefined for the negative values a plain
    // char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

void PDFReaderViewController::displayDocumentAtPath(UIViewController* presenter, const std::string& path)
{
    Ref<PDFReaderViewController> reader = createController();
    reader->setPdfPath(path);
    auto navigation = makeRef<UINavigationController>(reader);
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    PDFReaderViewController* shown = reader.get();
    // The handler holds a plain pointer, since an owning one could make a cycle from reader to
    // button to handler and back.
    reader->navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, [shown](UIBarButtonItem*) { shown->dismiss(); }));
    presenter->presentViewController(navigation, true);
}

// The cast holds only while loadView installs a PDFView.
PDFView* PDFReaderViewController::pdfView() { return static_cast<PDFView*>(view()); }

void PDFReaderViewController::loadView() { setView(makeRef<PDFView>(CGRectMake(0, 0, 320, 480))); }

void PDFReaderViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    PDFView* reader = pdfView();
    reader->setEmbeddedMode(navigationController() != nullptr);
    reader->loadPDFAtURL(NSURL::fileURLWithPath(NSString::stringWithUTF8String(pdfPath_.c_str()).get()).get());
    setTitle(NSString::stringWithUTF8String(reader->documentName().c_str()));
}

void PDFReaderViewController::dismiss()
{
    // Inside a navigation controller, that controller is what was presented, so it is the one
    // asked for its presenter.
    UIViewController* shown = navigationController() ? static_cast<UIViewController*>(navigationController()) : this;
    if (UIViewController* presenter = shown->presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}

void PDFReaderViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation)
{
    UIViewController::didRotateFromInterfaceOrientation(orientation);
    pdfView()->layoutLayers();
}
