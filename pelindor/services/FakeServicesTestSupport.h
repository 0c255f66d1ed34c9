// The online services faked for tests (header only, not part of the
// library): tools/fake_services/fake_services.py run as a child process over
// HTTPS on 127.0.0.1, its certificate signed by a throw-away CA the client
// trusts; every envelope it receives is recorded and read back here.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"

extern char** environ;

class FakeServices {
public:
    // `options`: further options of the script (accounts, failures).
    explicit FakeServices(const std::vector<std::string>& options = {})
    {
        if (!certificates_.ok())
            return;
        std::vector<std::string> arguments = {"python3", PELINDOR_SOURCE_DIR "/tools/fake_services/fake_services.py",
                                              "--certificate", certificates_.certificate(), "--key",
                                              certificates_.key(), "--record", record(), "--until-stdin-closes"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // The child ends when its input closes, so it goes with this process
        // even when the process dies without running the destructor.
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        const bool spawned = posix_spawnp(&child_, "python3", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        // The script's first line names its URL once it listens (EOF if it died).
        std::string line;
        char c;
        while (spawned && ::read(output[0], &c, 1) == 1 && c != '\n')
            line.push_back(c);
        ::close(output[0]);
        const std::size_t at = line.find("https://localhost:");
        if (!spawned || at == std::string::npos)
            return;
        authority_ = line.substr(at + 8, line.find('/', at + 8) - at - 8);
        BaseCurlHttpRequest::setCertificateFile(BaseString::stringWithCString(certificates_.caFile().c_str()));
    }
    ~FakeServices()
    {
        BaseCurlHttpRequest::setCertificateFile(nullptr);
        if (input_ >= 0)
            ::close(input_);
        if (child_ > 0) {
            ::kill(child_, SIGTERM);
            ::waitpid(child_, nullptr, 0);
        }
    }
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    bool ok() const { return !authority_.empty(); }
    // "localhost:<port>".
    const std::string& authority() const { return authority_; }

    // The messages ("data" of the envelopes) that called the method, in the
    // order received.
    std::vector<BaseRef<BaseDictionary>> calls(const std::string& method) const
    {
        std::vector<BaseRef<BaseDictionary>> found;
        std::ifstream in(record());
        for (std::string line; std::getline(in, line);) {
            BaseString text(line.data(), static_cast<int>(line.size()));
            BaseRef<BaseObject> entry = retainRef(parseJson(&text));
            auto* envelope = dynamic_cast<BaseDictionary*>(
                BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(entry.get()), "envelope"));
            auto* message = dynamic_cast<BaseDictionary*>(BaseDictionary::objectForCStringKey(envelope, "data"));
            auto* name = dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(message, "method"));
            if (name && name->view() == method)
                found.push_back(retainRef(message));
        }
        return found;
    }
    // The first argument of a call: its dictionary of named parameters.
    static BaseDictionary* parameters(const BaseDictionary* call)
    {
        auto* arguments = dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(call, "args"));
        return dynamic_cast<BaseDictionary*>(arguments ? arguments->firstObject() : nullptr);
    }
    // Everything received, as written.
    std::string recordText() const { return TemporaryDevice::readFile(record()); }

private:
    std::string record() const { return certificates_.caFile() + ".envelopes"; }

    TestCertificates certificates_;
    pid_t child_ = -1;
    // The write end of the child's input, held while it should run.
    int input_ = -1;
    std::string authority_;
};
