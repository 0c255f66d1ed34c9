// The store catalogue and its package files faked for tests (header only, not
// part of the library): tools/fake_store/fake_store.py run as a child process,
// over HTTPS with a certificate signed by a throw-away CA the client trusts,
// and over plain HTTP beside it. Every request it receives is recorded and
// read back here.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/BuildFolders.h"
#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/ServerProcess.h"

class FakeStore {
public:
    static constexpr const char* kServicePath = "/quorvik/index.php/pelindor_services";

    // `options`: further options of the script (--catalog, --files, --throttle).
    explicit FakeStore(const std::vector<std::string>& options = {})
    {
        if (!certificates_.ok())
            return;
        std::vector<std::string> arguments = {"python3",      BuildFolders::source().string() + "/tools/fake_store/fake_store.py",
                                              "--certificate", certificates_.certificate(),
                                              "--key",         certificates_.key(),
                                              "--record",      record(),
                                              "--until-stdin-closes"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // The script names its two servers once both listen.
        server_ = std::make_unique<ServerProcess>(arguments, 2);
        const std::vector<std::string>& lines = server_->lines();
        if (lines.size() < 2 || lines[0].rfind("https://localhost:", 0) != 0 || lines[1].rfind("http://", 0) != 0)
            return;
        httpsBase_ = lines[0];
        httpBase_ = lines[1];
        BaseAutoreleasePool pool;
        BaseCurlHttpRequest::setCertificateFile(BaseString::stringWithCString(certificates_.caFile().c_str()));
    }
    ~FakeStore() { BaseCurlHttpRequest::setCertificateFile(nullptr); }
    FakeStore(const FakeStore&) = delete;
    FakeStore& operator=(const FakeStore&) = delete;

    bool ok() const { return !httpsBase_.empty(); }
    // The CA file that vouches for the HTTPS server.
    std::string caFile() const { return certificates_.caFile(); }
    // "https://localhost:<port>" and "http://127.0.0.1:<port>".
    const std::string& httpsBase() const { return httpsBase_; }
    const std::string& httpBase() const { return httpBase_; }
    // The catalogue's service base over HTTPS.
    std::string catalogBaseURL() const { return httpsBase_ + kServicePath; }
    // The URL of a package file served in a download mode ("range", "cut", ...).
    std::string fileURL(const std::string& mode, const std::string& name, bool plain = false) const
    {
        return (plain ? httpBase_ : httpsBase_) + "/files/" + mode + "/" + name;
    }

    // The paths asked for, in the order received, each followed by a space
    // and the Range header ("-" without one).
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(record());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string record() const { return certificates_.caFile() + ".requests"; }

    TestCertificates certificates_;
    std::unique_ptr<ServerProcess> server_;
    std::string httpsBase_;
    std::string httpBase_;
};

// A suite of tests sharing one fake store, started once (it takes seconds).
class FakeStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new FakeStore(); }
    static void TearDownTestSuite()
    {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(store_->ok()) << "the fake store did not start"; }

    inline static FakeStore* store_ = nullptr;
};
