/*
 * Tests BaseEnvironment against a scripted HTTPS server that runs inside the test process. The
 * certificates and the server are shared by the suite, while the environment, and with it the
 * registry, the globals and the sessions, is new for each test. SetUp points the environment at
 * the server and fills in the resources; the tests then load schemas, call methods and compare
 * results, request counts, sent bodies and the descriptions held by thrown reports. Request counts
 * are compared with a value taken at the start of a test, because the server lives on between
 * tests.
 */
#include <gtest/gtest.h>

#include <memory>

#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseInstance.h"
#include "qlx/remote/BaseRMI.h"
#include "qlx/remote/BaseUndefined.h"
#include "qlx/remote/BaseValidator.h"
#include "qlx/remote/Message.h"
#include "qlx/remote/RemoteTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// The services over HTTPS on 127.0.0.1, trusted through the test CA.
class BaseEnvironmentTest : public ::testing::Test {
protected:
    // Certificates and server are made once because both are costly; the server is given the
    // certificates, so they are made first and deleted last.
    static void SetUpTestSuite()
    {
        certificates_ = new TestCertificates();
        server_ = new ScriptedHttpServer(certificates_);
    }
    static void TearDownTestSuite()
    {
        delete server_;
        delete certificates_;
        server_ = nullptr;
        certificates_ = nullptr;
    }

    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without the tool shows
        // skipped tests instead of failed ones.
        if (!certificates_->ok())
            GTEST_SKIP() << "the openssl tool could not make the test certificates";
        // The certificate file is a setting of the request class, not of one request, so TearDown
        // has to take it back.
        BaseCurlHttpRequest::setCertificateFile(BaseString::stringWithCString(certificates_->caFile().c_str()));
        const std::string authority = "localhost:" + std::to_string(port());
        environment_->setServicesHost(BaseString::stringWithCString(authority.c_str()));
        serve();
    }
    void TearDown() override { BaseCurlHttpRequest::setCertificateFile(nullptr); }

    // Cuts the fixed prefix off the server's base URL, so a base ending in localhost:8443 gives
    // 8443. The port is known only at run time, which is why the schemas below are put together
    // from strings.
    static int port() { return std::stoi(server_->url("").substr(std::string("https://localhost:").size())); }
    static std::string url(const std::string& path) { return server_->url(path); }

    // The root schema at "/API", whose "auth" method returns a service with
    // its own URL; the answers of the calls; and the broken answers.
    static void serve()
    {
        // "auth" takes one name by a reference that is just a fragment, and its return schema has
        // a service URL of its own. "logout" has parameters but no "returns", which a later test
        // needs.
        server_->setResource("/API", R"({"type":"object","serviceURL":")" + url("/API/call") + R"(",
            "definitions":{"name":{"type":"string"}},
            "methods":{
              "auth":{"parameters":[{"$ref":"#/definitions/name"}],
                      "returns":{"type":"object","serviceURL":")" + url("/API/auth") + R"(",
                                 "properties":{"model":{"type":"string"},"id":{"type":"string"}},
                                 "methods":{"login":{"parameters":[{"type":"string"}],"returns":{"type":"object"}},
                                            "logout":{"parameters":[]}}}}}})");
        // The answer opens session s1 for the path /API, and its result becomes the content of the
        // "auth" instance.
        server_->setResource("/API/call",
                             R"({"sessionID":"s1","path":"/API","data":{"result":{"model":"auth","id":"7"}}})");
        server_->setResource("/API/auth", R"({"data":{"report":{"log":[{"level":3}]},"result":{"user":"u"}}})");
        server_->setResource("/e/nojson", "<html>password=hunter2 and much more text that is not JSON at all</html>");
        server_->setResource("/e/array", "[]");
        server_->setResource("/e/nodata", R"({"sessionID":"secret-key"})");
        server_->setResource("/e/level2", R"({"data":{"report":{"log":[{"level":2}]},"result":1}})");
        server_->setResource("/e/level3", R"({"data":{"report":{"log":[{"level":3},{"level":7}]},"result":5}})");
        server_->setResource("/e/null", R"({"data":{"result":null}})");
        server_->setResource("/e/absent", R"({"data":{}})");
        server_->setResource("/schemas/name", R"({"type":"string"})");
        server_->setResource("/refers-outside", R"({"properties":{"a":{"$ref":"https://other.test/x"}}})");
    }

    // Runs the body and returns the descriptions of the BaseException it
    // throws (a failure when it throws none).
    template <class Body>
    static std::vector<std::string> thrown(Body body)
    {
        // An exception may carry no descriptions at all, so an empty list is a valid outcome; the
        // added failure tells it apart from a body that threw nothing. The report from
        // handleCaught is owned here and released at the end of the catch block.
        try {
            body();
        } catch (BaseException* exception) {
            auto caught = adoptRef(exception->handleCaught());
            return descriptions(caught.get());
        }
        ADD_FAILURE() << "nothing was thrown";
        return {};
    }

    // A remote instance whose calls go to the path.
    BaseRef<BaseInstance> remoteAt(const std::string& path)
    {
        // The schema names a service URL and no methods, so any method name can be called on the
        // instance and the answer at the path decides the outcome.
        auto schema = json(R"({"serviceURL":")" + url(path) + R"("})");
        return adoptRef(environment_->newInstance(schema.get(), nullptr, nullptr, nullptr));
    }

    static inline TestCertificates* certificates_ = nullptr;
    static inline ScriptedHttpServer* server_ = nullptr;
    // Members are destroyed in reverse order, so the environment goes before the bundled resources
    // and the pool it uses.
    BaseAutoreleasePool pool_;
    BundledResources resources_;
    BaseRef<BaseEnvironment> environment_ = adoptRef(new BaseEnvironment());
};

}  // namespace

TEST_F(BaseEnvironmentTest, SchemasAreFetchedOnceAndFoundByFragment)
{
    const int before = server_->requestCount();
    BaseObject* root = environment_->loadSchema(baseString(url("/API")), 1, nullptr);
    ASSERT_NE(dynamic_cast<BaseDictionary*>(root), nullptr);
    // The same pointer comes back, not an equal copy, and the request count below rises by one for
    // both loads together.
    EXPECT_EQ(environment_->loadSchema(baseString(url("/API")), 1, nullptr), root);
    EXPECT_EQ(server_->requestCount(), before + 1);

    BaseObject* auth = environment_->loadSchema(baseString(url("/API#/methods/auth")), 1, nullptr);
    EXPECT_NE(BaseDictionary::objectForCStringKey(dynamic_cast<BaseDictionary*>(auth), "returns"), nullptr);
    // The document is known but has nothing at this path, so the undefined object is returned and
    // no request is made.
    EXPECT_EQ(environment_->loadSchema(baseString(url("/API#/methods/none")), 1, nullptr), BaseUndefined::undefined());
    EXPECT_EQ(server_->requestCount(), before + 1);

    // The nested reference holding only a fragment is made absolute.
    auto* parameters = dynamic_cast<BaseArray*>(BaseDictionary::objectForCStringKey(
        dynamic_cast<BaseDictionary*>(auth), "parameters"));
    ASSERT_NE(parameters, nullptr);
    // In the served text the reference was just #/definitions/name; registering the document put
    // its URL in front.
    EXPECT_EQ(jsonText(static_cast<BaseDictionary*>(parameters->firstObject())->objectForCStringKey("$ref")),
              "\"" + url("/API#/definitions/name") + "\"");
}

TEST_F(BaseEnvironmentTest, SchemasComeOnlyFromTheServicesHostAndTheBundle)
{
    const int before = server_->requestCount();
    const std::string refused = "Schemas are loaded only from the services' host";
    // The three URLs are a local file, plain http to the server's own port, and https on another
    // host. The report passed to fetchJSON is what makes the description visible.
    for (const std::string& outside :
         {std::string("file:///etc/passwd"), "http://127.0.0.1:" + std::to_string(port()) + "/API",
          std::string("https://other.test/API")}) {
        auto report = adoptRef(new Report());
        EXPECT_EQ(thrown([&] { environment_->fetchJSON(baseString(outside), report.get()); }),
                  std::vector<std::string>({refused}))
            << outside;
    }
    // A reference inside a fetched schema is refused the same way, when used.
    BaseObject* schema = environment_->loadSchema(baseString(url("/refers-outside")), 0, nullptr);
    // Validation is 0 when the schema is loaded, and loading alone does not follow the reference.
    // The value has the property "a", so that validating it makes the validator load the outside
    // URL.
    auto value = json(R"({"a":1})");
    // The list is empty because loadSchema calls fetchJSON without a report: the refusal still
    // throws, but without its text.
    EXPECT_EQ(thrown([&] { environment_->validator()->validate(value.get(), schema, nullptr); }),
              std::vector<std::string>());
    // The one request is for /refers-outside itself; the refused URL caused none.
    EXPECT_EQ(server_->requestCount(), before + 1);
}

TEST_F(BaseEnvironmentTest, SchemasAreCheckedAgainstTheBundledMetaSchema)
{
    auto good = json(R"({"type":"object","properties":{"a":{"type":"string"}}})");
    auto report = adoptRef(new Report());
    // The good schema leaves the report empty, so the same report can be used for the bad one
    // below.
    EXPECT_TRUE(environment_->validator()->validateSchema(good.get(), report.get()));
    EXPECT_TRUE(descriptions(report.get()).empty());

    auto bad = json(R"({"type":5})");
    EXPECT_FALSE(environment_->validator()->validateSchema(bad.get(), report.get()));
    std::vector<std::string> got = descriptions(report.get());
    ASSERT_FALSE(got.empty());
    // The summary is added after the entries that tell what was wrong, so it is looked for at the
    // end.
    EXPECT_EQ(got.back(), "The schema cannot be validated with the providen schema schema");

    // The public draft-03 id is the bundled copy too, and it passes its own check.
    auto fresh = adoptRef(new BaseEnvironment());
    // A new environment starts with an empty registry, so the bundled copy has to be found through
    // the public id and not through an earlier load.
    auto named = json(R"({"$schema":"http://json-schema.org/draft-03/schema#","type":"string"})");
    EXPECT_TRUE(fresh->validator()->validateSchema(named.get(), nullptr));
    auto* metaSchema = fresh->loadSchema(BaseString::fromLiteral("http://json-schema.org/draft-03/schema#"), 0, nullptr);
    EXPECT_TRUE(fresh->validator()->validateSchema(metaSchema, nullptr));

    auto notText = json(R"({"$schema":3})");
    auto second = adoptRef(new Report());
    EXPECT_FALSE(environment_->validator()->validateSchema(notText.get(), second.get()));
    EXPECT_EQ(descriptions(second.get()), std::vector<std::string>({"The providen $schema URI is not a string"}));
}

TEST_F(BaseEnvironmentTest, AReferenceLoadedMidwayKeepsThePathsOfTheValidation)
{
    // Loading the referenced schema checks it against the meta-schema, a
    // validation inside this one.
    auto schema = json(R"({"properties":{"a":{"properties":{"b":{"$ref":")" + url("/schemas/name") + R"("}}}}})");
    // The number 5 breaks the string type of the referenced schema, two levels down.
    auto value = json(R"({"a":{"b":5}})");
    auto report = adoptRef(new Report());
    EXPECT_FALSE(environment_->validator()->validate(value.get(), schema.get(), report.get()));
    ASSERT_EQ(descriptions(report.get()).size(), 1u);
    // The schema path runs on through the reference into the loaded schema and ends at its "type".
    // If the inner validation had reset the paths, the outer part before it would be lost.
    EXPECT_EQ(jsonText(entryAt(report.get(), 0)->data()),
              jsonText(json(R"({"contentPath":"a/b","schemaPath":"properties/a/properties/b/type"})").get()));
}

TEST_F(BaseEnvironmentTest, SchemaWithoutIdOrURLGetsARandomId)
{
    auto schema = json(R"({"type":"string"})");
    // With neither an id nor a URL, absolutizeIds falls back to randomText, and the schema can be
    // looked up under the id it was given.
    environment_->registerSchemaIds(static_cast<BaseDictionary*>(schema.get()), nullptr);
    auto* id = dynamic_cast<BaseString*>(static_cast<BaseDictionary*>(schema.get())->objectForCStringKey("id"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(environment_->registryLookup(id), schema.get());
    BaseString* random = BaseEnvironment::randomText();
    // Two slashes and eight characters make ten.
    ASSERT_EQ(random->length(), 10u);
    EXPECT_TRUE(random->hasPrefix("//"));
}

TEST_F(BaseEnvironmentTest, BrokenAnswersFailWithTheirOwnText)
{
    auto message = adoptRef(new Message());
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/e/nojson", "Service answer is not a valid JSON document"},
        {"/e/array", "No session and/or data property found within the answer."},
        {"/e/nodata", "No session and/or data property found within the answer."},
    };
    for (const auto& c : cases) {
        // The exception is caught by hand here, because thrown returns just the descriptions and
        // the entry's data is checked as well.
        try {
            environment_->postMessage(message.get(), baseString(url(c.path)));
            ADD_FAILURE() << c.path << ": nothing thrown";
        } catch (BaseException* exception) {
            auto caught = adoptRef(exception->handleCaught());
            EXPECT_EQ(descriptions(caught.get()), std::vector<std::string>({c.expected})) << c.path;
            // Reports keep no session key and no whole answer.
            const std::string shown = jsonText(entryAt(caught.get(), 0)->data());
            // The key is in the answer of /e/nodata, which has a sessionID but no data;
            // postMessage takes it out of the answer it shows.
            EXPECT_EQ(shown.find("secret-key"), std::string::npos) << shown;
            // The words end at byte 65 of the 72 that /e/nojson serves, and the excerpt stops
            // after 64, so their absence shows that the text was cut.
            EXPECT_EQ(shown.find("at all"), std::string::npos) << shown;
        }
    }
}

TEST_F(BaseEnvironmentTest, ASlowServiceFailsAtTheTimeLimit)
{
    // A server of its own is used, so that holding back its bodies cannot disturb the shared one.
    ScriptedHttpServer slow(certificates_);
    slow.setResource("/API/slow", R"({"data":{"result":1}})");
    slow.holdBodiesAfter(0);
    environment_->setServicesHost(baseString("localhost:" + std::to_string(
                                                          std::stoi(slow.url("").substr(std::string("https://localhost:").size())))));
    // One second replaces the default of 60, so the test ends soon. The request then gives no
    // response, which postMessage reports as an IO error.
    environment_->setPostTimeout(1);
    auto message = adoptRef(new Message());
    EXPECT_EQ(thrown([&] { environment_->postMessage(message.get(), baseString(slow.url("/API/slow"))); }),
              std::vector<std::string>({"IO Error while posting"}));
    // The held body is let go before the server is destroyed at the end of the test.
    slow.releaseBody();
}

TEST_F(BaseEnvironmentTest, RootInstanceGivesServicesThatPostToTheirOwnURL)
{
    BaseInstance* root =
        environment_->newInstanceWithSchemaURL(baseString(url("/API")), nullptr, baseString("root"), nullptr);
    // The caller owns the new instance, and the global name holds it besides.
    auto held = adoptRef(root);
    EXPECT_EQ(environment_->valueForKey(BaseString::fromLiteral("root")), root);

    // The text "pilot" meets the string type that the parameter refers to through its rewritten
    // reference.
    auto arguments = json(R"(["pilot"])");
    BaseInstance* auth = BaseInstance::callMethodNamed(root, "auth", static_cast<BaseArray*>(arguments.get()), nullptr, 1);
    auto* rmi = dynamic_cast<BaseRMI*>(auth->handler());
    ASSERT_NE(rmi, nullptr);
    // The URL comes from the "returns" schema of "auth", not from the root, whose calls go to
    // /API/call.
    EXPECT_EQ(std::string(rmi->serviceURL()->view()), url("/API/auth"));
    // No sessionID is sent yet, since no answer has brought one.
    auto sent = json(server_->lastBody());
    auto expectedSent = json(R"({"data":{"object":"#","method":"auth","args":["pilot"]}})");
    EXPECT_TRUE(BaseObject::areEqual(sent.get(), expectedSent.get())) << server_->lastBody();

    // This call goes to /API/auth, which lies below the session's path /API, so the body carries
    // s1. The model "auth" and the id "7" come from the content the first answer gave.
    auto loginArguments = json(R"(["secret"])");
    BaseInstance* login =
        BaseInstance::callMethodNamed(auth, "login", static_cast<BaseArray*>(loginArguments.get()), nullptr, 1);
    EXPECT_EQ(jsonText(login->content()), R"({"user":"u"})");
    // The session of "/API" goes with the call, and the service's model and id.
    auto loginSent = json(server_->lastBody());
    auto expectedLogin = json(R"({"sessionID":"s1","data":{"object":"#","method":"login","model":"auth","id":"7",
                                 "args":["secret"]}})");
    EXPECT_TRUE(BaseObject::areEqual(loginSent.get(), expectedLogin.get())) << server_->lastBody();

    // A number where "login" wants a string fails with two entries, the type error first and the
    // summary after it.
    auto wrong = json("[5]");
    EXPECT_EQ(thrown([&] { BaseInstance::callMethodNamed(auth, "login", static_cast<BaseArray*>(wrong.get()), nullptr, 1); }),
              std::vector<std::string>({"Instance is not a required type, found:number required:\"string\"",
                                        "Wrong providen arguments"}));
    // "logout" is listed in the schema but has no "returns", and this call fails for want of one.
    EXPECT_EQ(thrown([&] { BaseInstance::callMethodNamed(auth, "logout", nullptr, nullptr, 1); }),
              std::vector<std::string>({"Unable to find any method / return schema"}));
    // The root holds the environment that holds it: the global is let go.
    environment_->setValueForKey(nullptr, BaseString::fromLiteral("root"));
}

TEST_F(BaseEnvironmentTest, ReportLevelsAndResultsOfAnswers)
{
    // Entries of level 3 and 7 do not raise, so the result 5 becomes the content. The temporary
    // instance lives until the end of the whole expression, long enough for its content to be
    // read.
    EXPECT_EQ(jsonText(BaseInstance::callMethodNamed(remoteAt("/e/level3").get(), "m", nullptr, nullptr, 0)->content()),
              "5");
    try {
        auto arguments = json(R"(["password"])");
        // The argument is a word that the report must not contain: it goes out with the call, and
        // the check below looks for it in the text of the whole caught report.
        BaseInstance::callMethodNamed(remoteAt("/e/level2").get(), "m", static_cast<BaseArray*>(arguments.get()),
                                      nullptr, 0);
        ADD_FAILURE() << "a level 2 entry did not raise";
    } catch (BaseException* exception) {
        auto caught = adoptRef(exception->handleCaught());
        EXPECT_NE(caught->objectForCStringKey("report"), nullptr);
        EXPECT_EQ(jsonText(caught.get()).find("password"), std::string::npos);
    }
    // A null result is not taken over: the content reads as a new dictionary.
    EXPECT_EQ(jsonText(BaseInstance::callMethodNamed(remoteAt("/e/null").get(), "m", nullptr, nullptr, 0)->content()),
              "{}");
    // A missing result is treated differently from a null one: it raises.
    EXPECT_EQ(thrown([&] { BaseInstance::callMethodNamed(remoteAt("/e/absent").get(), "m", nullptr, nullptr, 0); }),
              std::vector<std::string>({"Received NULL, and NULL in an invalid json content"}));
}

TEST_F(BaseEnvironmentTest, LocalInstancesAndInvalidContent)
{
    auto schema = json(R"({"type":"object","properties":{"a":{"type":"number","default":1}}})");
    auto report = adoptRef(new Report());
    auto bad = json(R"({"a":"x"})");
    // The validator's entry comes first and that of newInstance second, both in the one report
    // passed in.
    EXPECT_EQ(thrown([&] { environment_->newInstance(schema.get(), bad.get(), nullptr, report.get()); }),
              std::vector<std::string>({"Instance is not a required type, found:string required:\"number\"",
                                        "Trying to create an instance with schema using invalid content"}));
    // A null schema raises even without a report, and the exception then has no descriptions.
    EXPECT_EQ(thrown([&] { environment_->newInstance(nullptr, nullptr, nullptr, nullptr); }), std::vector<std::string>());

    auto content = json("{}");
    // The empty object passes the check, and the default of "a" is filled in, so the content reads
    // {"a":1}.
    auto local = adoptRef(environment_->newInstance(schema.get(), content.get(), nullptr, nullptr));
    EXPECT_EQ(jsonText(local->content()), R"({"a":1})");
    // The schema has neither this method nor a service URL, so no result can come back and the
    // call raises.
    EXPECT_EQ(thrown([&] { BaseInstance::callMethodNamed(local.get(), "unknown", nullptr, nullptr, 0); }),
              std::vector<std::string>({"Received NULL, and NULL in an invalid json content"}));
    // "getContent" works although the schema lists no methods.
    EXPECT_EQ(jsonText(BaseInstance::callMethodNamed(local.get(), "getContent", nullptr, nullptr, 0)->content()),
              R"({"a":1})");
    EXPECT_EQ(thrown([&] { BaseInstance::callMethod(nullptr, nullptr, nullptr, nullptr, 0); }), std::vector<std::string>());
}

TEST_F(BaseEnvironmentTest, GetGlobalAnswersACopy)
{
    auto value = json(R"({"a":[1]})");
    environment_->setValueForKey(value.get(), BaseString::fromLiteral("settings"));
    auto request = json(R"({"globalName":"settings"})");
    BaseObject* answer = environment_->handleRequest(BaseString::fromLiteral("getGlobal"), request.get(), nullptr);
    ASSERT_NE(answer, nullptr);
    // A different pointer alone would not prove a full copy, so the answer is changed next and the
    // stored value read again.
    EXPECT_NE(answer, value.get());
    static_cast<BaseDictionary*>(answer)->removeObjectForCStringKey("a");
    EXPECT_EQ(jsonText(value.get()), R"({"a":[1]})");
    auto missing = json(R"({"globalName":"none"})");
    // A global that does not exist and a request name that is not known both give null, without an
    // exception.
    EXPECT_EQ(environment_->handleRequest(BaseString::fromLiteral("getGlobal"), missing.get(), nullptr), nullptr);
    EXPECT_EQ(environment_->handleRequest(BaseString::fromLiteral("other"), missing.get(), nullptr), nullptr);
}
