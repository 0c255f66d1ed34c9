// The online services faked for tests (header only, not part of the
// library): tools/fake_services/fake_services.py run as a child process over
// HTTPS on 127.0.0.1, its certificate signed by a throw-away CA the client
// trusts; every envelope it receives is recorded and read back here. Asked
// for, the weather service is faked beside it over plain HTTP.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/BuildFolders.h"
#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/testing/ServerProcess.h"

class FakeServices {
public:
    // `options`: further options of the script (accounts, failures, the
    // weather service's stations or answer file).
    explicit FakeServices(const std::vector<std::string>& options = {})
    {
        if (!certificates_.ok())
            return;
        std::vector<std::string> arguments = {"python3", BuildFolders::source().string() + "/tools/fake_services/fake_services.py",
                                              "--certificate", certificates_.certificate(), "--key",
                                              certificates_.key(), "--record", record(), "--until-stdin-closes"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const bool weather = std::find_if(options.begin(), options.end(), [](const std::string& option) {
                                 return option == "--stations" || option == "--weather-answer";
                             }) != options.end();
        // The script names its URLs once it listens: the services', then the weather's.
        server_ = std::make_unique<ServerProcess>(arguments, weather ? 2 : 1);
        const std::vector<std::string>& lines = server_->lines();
        const std::size_t at = lines.empty() ? std::string::npos : lines[0].find("https://localhost:");
        if (at == std::string::npos || lines.size() < (weather ? 2u : 1u))
            return;
        authority_ = lines[0].substr(at + 8, lines[0].find('/', at + 8) - at - 8);
        if (weather)
            weatherURL_ = lines[1].substr(lines[1].find("http://"));
        BaseCurlHttpRequest::setCertificateFile(BaseString::stringWithCString(certificates_.caFile().c_str()));
    }
    ~FakeServices() { BaseCurlHttpRequest::setCertificateFile(nullptr); }
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    bool ok() const { return !authority_.empty(); }
    // "localhost:<port>".
    const std::string& authority() const { return authority_; }
    // The weather service's base URL ("http://127.0.0.1:<port>/weather"),
    // when the options asked for it.
    const std::string& weatherURL() const { return weatherURL_; }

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
    std::unique_ptr<ServerProcess> server_;
    std::string authority_;
    std::string weatherURL_;
};
