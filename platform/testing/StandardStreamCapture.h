#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/posix/FileDescriptor.h"

// What the process writes on one of its standard streams while this lives,
// read back as text: for the few tests that must see the real streams, the
// diagnostics seam's default sink and the libraries below the project that
// write there on their own. What the project's code says goes through the
// seam: its tests read it with CapturingDiagnostics.
class StandardStreamCapture {
public:
    // STDOUT_FILENO or STDERR_FILENO.
    explicit StandardStreamCapture(int descriptor)
        : descriptor_(descriptor), stream_(descriptor == STDOUT_FILENO ? stdout : stderr),
          written_(memfd_create("standard-stream-capture", MFD_CLOEXEC))
    {
        std::fflush(stream_);
        if (written_.isValid())
            saved_.reset(dup(descriptor_));
        if (saved_.isValid() && dup2(written_.get(), descriptor_) < 0)
            saved_.reset();
    }
    ~StandardStreamCapture() { restore(); }
    StandardStreamCapture(const StandardStreamCapture&) = delete;
    StandardStreamCapture& operator=(const StandardStreamCapture&) = delete;

    // Everything written since the capture began ("<not captured>" when the
    // stream could not be taken over); the stream is the process's own again.
    std::string text()
    {
        if (!restore())
            return "<not captured>";
        std::string all;
        char buffer[4096];
        off_t offset = 0;
        for (ssize_t read; (read = pread(written_.get(), buffer, sizeof buffer, offset)) > 0; offset += read)
            all.append(buffer, static_cast<std::size_t>(read));
        return all;
    }

private:
    // Whether the stream was captured; it is given back at the first call.
    bool restore()
    {
        if (restored_)
            return captured_;
        restored_ = true;
        captured_ = saved_.isValid();
        std::fflush(stream_);
        if (captured_)
            dup2(saved_.get(), descriptor_);
        saved_.reset();
        return captured_;
    }

    int descriptor_;
    std::FILE* stream_;
    FileDescriptor written_;
    FileDescriptor saved_;
    bool restored_ = false;
    bool captured_ = false;
};
