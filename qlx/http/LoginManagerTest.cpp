/*
 * Checks the login rules on managers built afresh by manager(), each with the same two users and
 * one allowed identity, so that only the flags and the arguments differ. Further tests refill the
 * lists, show that the digest password is copied, and hold the shared instance to its first flags
 * in a child process. The last one runs checks on a second thread while the lists are emptied and
 * filled again.
 */
#include "qlx/http/LoginManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/http/HTTPTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// A manager with the given flags, the identity "Desktop/1" allowed and
// the users {"anna", "pw-anna"} and {no name, "pw-any"}.
BaseRef<LoginManager> manager(int32_t flags)
{
    auto result = adoptRef(new LoginManager(flags));
    result->addAllowedUserAgent(baseString("Desktop/1"));
    result->addUser(baseString("anna"), baseString("pw-anna"));
    // Without a name this record can be reached by its password only, which tells checks against
    // any record from checks against the named one.
    result->addUser(nullptr, baseString("pw-any"));
    return result;
}

TEST(LoginManager, CredentialsByFlags)
{
    BaseAutoreleasePool pool;
    const struct {
        // Sums of the check flags: 5 is identity and password, 6 name and password, 7 all three.
        int32_t flags;
        const char* identity;
        const char* user;
        const char* password;
        int result;
    } cases[] = {
        {0, nullptr, nullptr, nullptr, 0},
        {5, nullptr, "anna", "pw-anna", 3},  // no identity: refused whatever the password
        {5, "Other/2", "anna", "pw-anna", 3},
        {5, "Desktop/1", nullptr, "pw-any", 0},
        {5, "Desktop/1", "nobody", "pw-anna", 0},  // any record's password, whatever the name
        {5, "Desktop/1", "anna", "wrong", 2},
        {5, "Desktop/1", "anna", nullptr, 2},
        {4, nullptr, "wrong name", "pw-anna", 0},
        {1, "Desktop/1", nullptr, nullptr, 0},
        {6, nullptr, "anna", "pw-anna", 0},
        {6, nullptr, "anna", "pw-any", 2},  // the named user's own password only
        {6, nullptr, "nobody", "pw-anna", 1},
        {6, nullptr, nullptr, "pw-anna", 1},
        {2, nullptr, "anna", "wrong", 0},
        {7, "Desktop/1", "anna", "pw-anna", 0},
        {7, "Desktop/1", "anna", "PW-ANNA", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            manager(c.flags)->checkCredentials(baseString(c.identity), baseString(c.user), baseString(c.password)),
            c.result)
            << c.flags << " " << (c.identity ? c.identity : "-") << " " << (c.user ? c.user : "-") << " "
            << (c.password ? c.password : "-");
    }
}

TEST(LoginManager, ListsAreRefilledAndSearched)
{
    BaseAutoreleasePool pool;
    auto logins = manager(5);
    EXPECT_EQ(textOf(BaseDictionary::stringForCStringKey(logins->findUser("Password", baseString("pw-any")), "Password",
                                                         nullptr)),
              "pw-any");
    // The key chooses the field compared: the text exists as a password, but not as a name.
    EXPECT_EQ(logins->findUser("Username", baseString("pw-any")), nullptr);
    EXPECT_EQ(logins->findUser("Username", nullptr), nullptr);
    EXPECT_EQ(logins->addUser(nullptr, nullptr), 1);
    EXPECT_EQ(logins->findUser("Password", baseString("")), nullptr);

    logins->removeAllUsers();
    logins->removeAllAllowedUserAgents();
    // With both lists empty the identity fails first, giving 3; once it is back the password
    // fails, 2, and with the record restored the login passes, 0.
    EXPECT_EQ(logins->checkCredentials(baseString("Desktop/1"), nullptr, baseString("pw-any")), 3);
    logins->addAllowedUserAgent(baseString("Desktop/1"));
    EXPECT_EQ(logins->checkCredentials(baseString("Desktop/1"), nullptr, baseString("pw-any")), 2);
    logins->addUser(nullptr, baseString("pw-any"));
    EXPECT_EQ(logins->checkCredentials(baseString("Desktop/1"), nullptr, baseString("pw-any")), 0);
}

TEST(LoginManager, TheDigestPasswordIsACopy)
{
    BaseAutoreleasePool pool;
    auto logins = manager(5);
    EXPECT_EQ(logins->digestPassword(), nullptr);
    auto* password = new (0) BaseString("first");
    logins->setDigestPassword(password);
    // Changes the caller's string after the call; a manager that had kept the pointer would now
    // return "changed".
    password->setBytes("changed");
    EXPECT_EQ(textOf(logins->digestPassword()), "first");
    logins->setDigestPassword(nullptr);
    EXPECT_EQ(logins->digestPassword(), nullptr);
}

TEST(LoginManager, TheSharedManagerKeepsItsFirstFlags)
{
    // The first caller in the process decides, and other tests of this
    // executable ask for the shared manager too: the check runs in a fresh
    // run of the executable, where this body is the first caller.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            BaseAutoreleasePool pool;
            LoginManager* shared = LoginManager::sharedManager(5);
            const bool kept = shared->checkFlags() == 5 && LoginManager::sharedManager(4) == shared &&
                              LoginManager::sharedManager(6)->checkFlags() == 5;
            std::exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(LoginManager, ChecksRunWhileTheListsAreRefilled)
{
    BaseAutoreleasePool pool;
    auto logins = manager(5);
    std::atomic<bool> done {false};
    std::atomic<int> unexpected {0};
    std::thread checker([&] {
        while (!done) {
            // A pool of its own for each turn, so that the strings made in it do not pile up over
            // the loop.
            BaseAutoreleasePool checkPool;
            const int result = logins->checkCredentials(baseString("Desktop/1"), nullptr, baseString("pw-any"));
            // The refill passes through states that refuse the identity, 3, or find no password,
            // 2, and otherwise the login passes, 0. A 1 cannot arise, as flags 5 leave the name
            // unchecked.
            if (result != 0 && result != 2 && result != 3)
                ++unexpected;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        BaseAutoreleasePool refillPool;
        logins->removeAllUsers();
        logins->removeAllAllowedUserAgents();
        logins->addAllowedUserAgent(baseString("Desktop/1"));
        logins->addUser(nullptr, baseString("pw-any"));
    }
    done = true;
    // The thread uses the locals above by reference, so it must end before they go.
    checker.join();
    EXPECT_EQ(unexpected, 0);
}

}  // namespace
