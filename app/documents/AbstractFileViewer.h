// AbstractFileViewer: the base of the local-file viewers: the file shown,
// the sibling files the user steps through with the previous and next
// buttons, and the extensions a viewer class accepts.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIViewController.h"

class AbstractFileViewer : public UIViewController {
public:
    const std::string& fileToViewPath() const noexcept { return fileToViewPath_; }
    void setFileToViewPath(std::string path) { fileToViewPath_ = std::move(path); }
    const std::vector<std::string>& allFilesPath() const noexcept { return allFilesPath_; }
    void setAllFilesPath(std::vector<std::string> paths) { allFilesPath_ = std::move(paths); }
    UIButton* previousButton() const noexcept { return previousButton_.get(); }
    UIButton* nextButton() const noexcept { return nextButton_.get(); }

    // The extensions (lower case) the class shows; none for the base.
    static const std::set<std::string>* supportedSet() { return nullptr; }
    // Whether the set holds the path's extension in lower case.
    static bool canHandleFileAtPath(const std::set<std::string>* supported, const std::string& path);

    // Title = the file's name; the previous button hidden on the first file,
    // the next one on the last, both when the file is not in the list.
    virtual void loadFile();
    void previous();
    void next();

    void viewDidAppear(bool animated) override;

protected:
    // The buttons, in a bar at the bottom of `view`; the rest of the view is
    // the content's.
    void addSteppingButtons(UIView* view);
    static constexpr double kButtonBarHeight = 44;

private:
    long currentIndex() const;

    std::string fileToViewPath_;
    std::vector<std::string> allFilesPath_;
    Ref<UIButton> previousButton_;
    Ref<UIButton> nextButton_;
};
