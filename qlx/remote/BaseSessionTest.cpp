/*
 * Checks which session identifier BaseSession attaches to a message after given answers. The
 * fixture's answer() feeds an answer through dataOfAnswer, and sentSession() reads the identifier
 * back from the query built for a URL, so most checks go through the same calls a client would
 * make. The tests cover the choice among stored paths, the change of an entry by later answers,
 * the "path" field, and answers of the wrong type.
 */
#include <gtest/gtest.h>

#include "qlx/core/BaseURL.h"
#include "qlx/remote/BaseSession.h"
#include "qlx/remote/RemoteTestSupport.h"

namespace {

class BaseSessionTest : public ::testing::Test {
protected:
    void answer(const char* answerText, const char* serviceURL)
    {
        // The parsed answer is released when this returns, so what the session keeps must not
        // depend on it.
        auto value = json(answerText);
        sessions_->dataOfAnswer(value.get(), BaseString::stringWithCString(serviceURL));
    }
    // The session id sent with a message to the URL ("<none>" without one).
    std::string sentSession(const char* url)
    {
        auto query = adoptRef(sessions_->queryForMessage(new (0) BaseDictionary(), BaseString::stringWithCString(url)));
        return jsonText(query->objectForCStringKey("sessionID"));
    }

    BaseAutoreleasePool pool_;
    BaseRef<BaseSession> sessions_ = adoptRef(new BaseSession());
};

}  // namespace

TEST_F(BaseSessionTest, LongestStoredPrefixOfTheSameHostWins)
{
    // An answer for /API/storage would update the /API entry that begins
    // its path, so both are stored directly.
    auto root = json(R"({"sessionID":"root","data":{}})");
    auto storage = json(R"({"sessionID":"storage"})");
    sessions_->storeSession(static_cast<BaseDictionary*>(root.get()), BaseString::fromLiteral("https://svc.test/API"));
    sessions_->storeSession(static_cast<BaseDictionary*>(storage.get()),
                            BaseString::fromLiteral("https://svc.test/API/storage"));
    // The longer path wins for /API/storage/x. "/APIs" gets the root session because prefixes are
    // compared as text, while "/other" begins with neither stored path and elsewhere.test has no
    // entries.
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://svc.test/API/storage/x", "\"storage\""},
        {"https://svc.test/APIs", "\"root\""},
        {"https://svc.test/API", "\"root\""},
        {"https://svc.test/other", "<none>"},
        {"https://elsewhere.test/API/storage", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sentSession(c.url), c.expected) << c.url;
}

TEST_F(BaseSessionTest, AnswersUpdateReplaceOrLeaveTheEntry)
{
    answer(R"({"sessionID":"one","user":"u","data":{"result":1}})", "https://svc.test/API");
    // The same pointer is read after each later answer, which works because updates change the
    // entry in place and do not replace it.
    auto* entry = sessions_->sessionForURL(BaseURL::urlWithString(BaseString::fromLiteral("https://svc.test/API"), false));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->objectForCStringKey("data"), nullptr);
    EXPECT_EQ(jsonText(entry->objectForCStringKey("user")), "\"u\"");

    // A null identifier and a missing one both leave the stored session as it was.
    answer(R"({"sessionID":null,"data":{}})", "https://svc.test/API");
    answer(R"({"data":{}})", "https://svc.test/API");
    EXPECT_EQ(sentSession("https://svc.test/API"), "\"one\"");

    // The same identifier merges: "extra" is added and "user" stays.
    answer(R"({"sessionID":"one","extra":2,"data":{}})", "https://svc.test/API");
    EXPECT_EQ(jsonText(entry->objectForCStringKey("user")), "\"u\"");
    EXPECT_EQ(jsonText(entry->objectForCStringKey("extra")), "2");

    answer(R"({"sessionID":"two","data":{}})", "https://svc.test/API");
    EXPECT_EQ(sentSession("https://svc.test/API"), "\"two\"");
    // "user" came with session "one", so it must go when "two" takes over.
    EXPECT_EQ(entry->objectForCStringKey("user"), nullptr);
    EXPECT_EQ(entry->objectForCStringKey("data"), nullptr);
}

TEST_F(BaseSessionTest, AnAnswersPathNamesWhereTheSessionApplies)
{
    // A bare path keeps the service's host.
    answer(R"({"sessionID":"wide","path":"/","data":{}})", "https://svc.test/API/auth");
    EXPECT_EQ(sentSession("https://svc.test/API/devices"), "\"wide\"");
    // The "/" entry already begins /API/storage, so it is the one rewritten: its identifier
    // changes from "wide" to "full", and the next lookup finds it under "/".
    answer(R"({"sessionID":"full","path":"https://svc.test/API/storage","data":{}})", "https://svc.test/API/auth");
    EXPECT_EQ(sentSession("https://svc.test/API/storage/1"), "\"full\"");
    EXPECT_EQ(sentSession("https://elsewhere.test/API"), "<none>");
}

TEST_F(BaseSessionTest, DataOfAnswerNeedsADictionary)
{
    auto list = json("[]");
    // A list has no "data" to return, so the result is null and no session is recorded.
    EXPECT_EQ(sessions_->dataOfAnswer(list.get(), BaseString::fromLiteral("https://svc.test/API")), nullptr);
    // An answer without an identifier still yields its data.
    auto answerValue = json(R"({"data":{"result":3}})");
    EXPECT_EQ(jsonText(sessions_->dataOfAnswer(answerValue.get(), BaseString::fromLiteral("https://svc.test/API"))),
              R"({"result":3})");
}
