// A script of the checkout run under the system's python3 as an independent
// oracle for a test (header only): its standard output and exit status.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/testing/BuildFolders.h"

class PythonOracle {
public:
    struct Answer {
        std::string output;
        int status = -1;  // pclose's status; 0 when the script succeeded
    };

    // Whether python3 can import the module (a test skips without it).
    static bool hasModule(const std::string& module)
    {
        return std::system((std::string(kPython) + " -c 'import " + module + "' 2>/dev/null").c_str()) == 0;
    }

    // Runs the script (a path under the checkout) with one file argument, or
    // with that file as its standard input.
    static Answer runWithArgument(const std::string& script, const std::string& file)
    {
        return run(command(script) + " '" + file + "'");
    }
    static Answer runWithInput(const std::string& script, const std::string& file)
    {
        return run(command(script) + " < '" + file + "'");
    }

private:
    static constexpr char kPython[] = "/usr/bin/python3";

    static std::string command(const std::string& script)
    {
        return std::string(kPython) + " '" + (BuildFolders::source() / script).string() + "'";
    }
    static Answer run(const std::string& command)
    {
        Answer answer;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                answer.output.append(buffer, n);
            answer.status = ::pclose(pipe);
        }
        return answer;
    }
};
