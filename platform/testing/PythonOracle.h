// A script of the checkout run under the system's python3 as an independent
// oracle for a test (header only): its standard output and exit status.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/testing/BuildFolders.h"
#include "platform/testing/ShellCommand.h"

class PythonOracle {
public:
    using Answer = ShellCommand;

    // Whether python3 can import the module (a test skips without it).
    static bool hasModule(const std::string& module)
    {
        return std::system((std::string(kPython) + " -c 'import " + module + "' 2>/dev/null").c_str()) == 0;
    }

    // Runs the script (a path under the checkout) with one file argument, or
    // with that file as its standard input.
    static Answer runWithArgument(const std::string& script, const std::string& file)
    {
        return ShellCommand::run(command(script) + " '" + file + "'");
    }
    static Answer runWithInput(const std::string& script, const std::string& file)
    {
        return ShellCommand::run(command(script) + " < '" + file + "'");
    }

private:
    static constexpr char kPython[] = "/usr/bin/python3";

    static std::string command(const std::string& script)
    {
        return std::string(kPython) + " '" + (BuildFolders::source() / script).string() + "'";
    }
};
