// Outside readers of the JSON and XML property-list texts, for the tests of
// qlx/core (header only, not part of the library): Python's json and plistlib
// and xmllint read what the base values write.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// True when the command is on the PATH.
inline bool toolIsInstalled(const char* tool)
{
    std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A file in the temporary folder holding the given bytes, removed on scope exit.
class TemporaryTextFile {
public:
    explicit TemporaryTextFile(const std::string& contents)
    {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder && *folder ? folder : "/tmp") + "/qlx-text-XXXXXX";
        int fd = mkstemp(path_.data());
        if (fd < 0) {
            path_.clear();
            return;
        }
        std::size_t written = 0;
        while (written < contents.size()) {
            ssize_t n = write(fd, contents.data() + written, contents.size() - written);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        close(fd);
    }
    ~TemporaryTextFile()
    {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TemporaryTextFile(const TemporaryTextFile&) = delete;
    TemporaryTextFile& operator=(const TemporaryTextFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct ToolRun {
    int status;          // the exit status, -1 when the command could not run
    std::string output;  // standard output and error
};

inline ToolRun runTool(const std::string& command)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, ""};
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The Python interpreter: Debian's when present (a version manager's shim on
// the PATH costs a second per start), else the one on the PATH; empty when
// there is none.
inline std::string pythonInterpreter()
{
    if (access("/usr/bin/python3", X_OK) == 0)
        return "/usr/bin/python3";
    return toolIsInstalled("python3") ? "python3" : "";
}

// Reads each text with Python's json module ("json") or plistlib ("plist")
// and compares the value read with `expectedJson`, both written back by
// json.dumps with sorted keys (which tells true from 1 and 1 from 1.0; dates
// become ISO 8601 texts). Status 0 when every text matches; the output names
// each text that does not, with the value read.
inline ToolRun readBackWithPython(const std::vector<std::string>& texts, const char* reader,
                                  const std::string& expectedJson)
{
    static const char script[] = R"(import json, plistlib, sys
def iso(value):
    return value.strftime("%Y-%m-%dT%H:%M:%SZ")
def canonical(value):
    return json.dumps(value, sort_keys=True, default=iso)
with open(sys.argv[1], encoding="utf-8") as f:
    expected = canonical(json.load(f))
status = 0
for index, path in enumerate(sys.argv[3:]):
    try:
        if sys.argv[2] == "json":
            with open(path, encoding="utf-8") as f:
                value = json.load(f)
        else:
            with open(path, "rb") as f:
                value = plistlib.load(f)
        read = canonical(value)
    except Exception as error:
        read = "unreadable: %s" % error
    if read != expected:
        print("text %d read as %s" % (index, read))
        status = 1
sys.exit(status)
)";
    std::string python = pythonInterpreter();
    TemporaryTextFile program(script);
    TemporaryTextFile expected(expectedJson);
    std::vector<std::unique_ptr<TemporaryTextFile>> inputs;
    std::string command = python + " '" + program.path() + "' '" + expected.path() + "' " + reader;
    for (const std::string& text : texts) {
        inputs.push_back(std::make_unique<TemporaryTextFile>(text));
        command += " '" + inputs.back()->path() + "'";
    }
    return runTool(command);
}

// A complete XML property-list document around the text of one value.
inline std::string propertyListDocument(const std::string& valueText)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + valueText + "\n</plist>\n";
}
