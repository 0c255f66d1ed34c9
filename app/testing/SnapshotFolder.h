// The build's folder of snapshots, where the tests write pictures of their
// screens and views for a person to look at (header only). A snapshot is
// written as a PNG file and read back, so the test probes the pixels of the
// very file a person opens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/testing/BuildFolders.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIViewSnapshot.h"

class SnapshotFolder {
public:
    // Where the file of that name goes ("map-route.png", or "pilot/x.png" in
    // a folder of its own), the folders on the way made.
    static std::string path(const std::string& fileName)
    {
        const std::filesystem::path file = std::filesystem::path(BuildFolders::snapshots()) / fileName;
        std::filesystem::create_directories(file.parent_path());
        return file.string();
    }

    // The view (a window, or any view on its own) drawn at `scale` pixels a
    // point (0: the screen's) into the file of that name, and the file read
    // back; null, with the test failed, when the view is empty or the file
    // cannot be written or read.
    static std::unique_ptr<TestBitmap> write(UIView* view, const std::string& fileName, double scale = 0)
    {
        const std::string file = path(fileName);
        if (!UIViewSnapshot::writePNG(view, file, scale)) {
            ADD_FAILURE() << "no snapshot written to " << file;
            return nullptr;
        }
        std::unique_ptr<TestBitmap> picture = TestBitmap::readPNG(file);
        if (!picture)
            ADD_FAILURE() << "the snapshot " << file << " does not read back";
        return picture;
    }
};
