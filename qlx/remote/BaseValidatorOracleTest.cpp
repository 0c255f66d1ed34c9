// The validator beside an outside draft-03 implementation: Debian's
// python3-jsonschema (Draft3Validator) judges the same schemas and values.
// Where this system's rules differ from draft-03 on purpose, the case names
// the difference and expects this system's answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/ShellCommand.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseValidator.h"
#include "qlx/remote/RemoteTestSupport.h"

namespace {

// One schema and one value as JSON text. The same text goes unquoted into the oracle's input file
// and through json() in the test, so both sides judge identical input and each string must be
// valid JSON.
struct OracleCase {
    const char* schema;
    const char* value;
    // Empty when this system agrees with draft-03; otherwise the difference,
    // and this system's answer is the opposite of the oracle's.
    const char* deviation;
};

// Answers are matched to rows by position alone, so a new row needs no number of its own. The two
// last rows exercise recursion: "#" leads back to the whole schema, so {"child":{"child":{}}}
// passes at each level, while the "other" inside "child" is refused by the nested check.
const OracleCase kCases[] = {
    {R"({"type":"string"})", R"("a")", ""},
    {R"({"type":"string"})", "1", ""},
    {R"({"type":"number"})", "1.5", ""},
    {R"({"type":"integer"})", "3", ""},
    {R"({"type":"integer"})", "1.5", "\"integer\" matches every number, reals included"},
    {R"({"type":"integer"})", "true", ""},
    {R"({"type":"boolean"})", "false", ""},
    {R"({"type":"null"})", "null", ""},
    {R"({"type":"any"})", R"({"a":[1]})", ""},
    {R"({"type":["string",{"type":"number","maximum":3}]})", "2", ""},
    {R"({"type":["string",{"type":"number","maximum":3}]})", "4", ""},
    {R"({"disallow":"string"})", R"("a")", ""},
    {R"({"disallow":["number","null"]})", "[]", ""},
    {R"({"enum":[1,"a",[2]]})", "[2]", ""},
    {R"({"enum":[1,"a"]})", R"("b")", ""},
    {R"({"enum":"abc"})", R"("b")", "an \"enum\" that is not an array refuses every value"},
    {R"({"maximum":3})", "3", ""},
    {R"({"maximum":3,"exclusiveMaximum":true})", "3", ""},
    {R"({"minimum":2,"exclusiveMinimum":true})", "2", ""},
    {R"({"minimum":2})", "2.5", ""},
    {R"({"divisibleBy":0.5})", "1.5", ""},
    {R"({"divisibleBy":3})", "7", ""},
    {R"({"divisibleBy":1e-10})", "1", "\"divisibleBy\" truncates the quotient to 32 bits"},
    {R"({"maxLength":2})", R"("abc")", ""},
    {R"({"minLength":2})", R"("ab")", ""},
    {R"({"minItems":1,"maxItems":2})", "[]", ""},
    {R"({"minItems":1,"maxItems":2})", "[1,2,3]", ""},
    {R"({"uniqueItems":true})", "[1,2,1]", ""},
    {R"({"uniqueItems":true})", R"([1,"1"])", ""},
    {R"({"uniqueItems":true})", R"([{"a":1},{"a":1}])", ""},
    {R"({"items":{"type":"string"}})", R"(["a",5])", ""},
    {R"({"items":[{"type":"string"}]})", "[5]", ""},
    {R"({"items":[{"type":"string"}]})", R"(["a",5])", ""},
    {R"({"items":[{"type":"string"}],"additionalItems":false})", R"(["a",5])", ""},
    {R"({"items":[{"type":"string"}],"additionalItems":{"type":"number"}})", R"(["a",5,"b"])", ""},
    {R"({"properties":{"a":{"type":"string"}},"additionalProperties":false})", R"({"a":1,"b":2})", ""},
    {R"({"properties":{"a":{"type":"string"}},"additionalProperties":{"type":"number"}})", R"({"a":"x","b":2})", ""},
    {R"({"patternProperties":{"^x":{"type":"number"}},"additionalProperties":false})", R"({"xa":1})", ""},
    {R"({"patternProperties":{"^x":{"type":"number"}},"additionalProperties":false})", R"({"xa":"s"})", ""},
    {R"({"patternProperties":{"^x":{"type":"number"}},"additionalProperties":false})", R"({"ya":1})", ""},
    {R"({"properties":{"a":{"type":"string"}}})", "{}", ""},
    {R"({"required":["a","b"]})", "{}", "\"required\" is an array of names on the object's schema"},
    {R"({"properties":{"a":{"required":true}}})", "{}", "a boolean \"required\" in a property schema is ignored"},
    {R"({"minProperties":1})", "{}", "\"minProperties\" counts the entries"},
    {R"({"extends":{"type":"object"},"properties":{"a":{"type":"number"}}})", "[]", ""},
    {R"({"extends":[{"minimum":1},{"maximum":5}]})", "6", ""},
    {R"({"type":"object","properties":{"child":{"$ref":"#"}},"additionalProperties":false})",
     R"({"child":{"child":{}}})", ""},
    {R"({"type":"object","properties":{"child":{"$ref":"#"}},"additionalProperties":false})",
     R"({"child":{"other":1}})", ""},
};

// The oracle's answers, or an empty list with the reason in `skip`.
std::vector<bool> oracleAnswers(const std::string& folder, std::string& skip)
{
    // The cases are written as one array of [schema, value] pairs, and the script is expected to
    // print a line beginning with 0 or 1 for each pair, in the same order.
    std::string casesFile = folder + "/cases.json";
    {
        // The inner block closes the stream, and so flushes the file, before the script is started
        // to read it.
        std::ofstream out(casesFile);
        out << "[";
        for (size_t i = 0; i < std::size(kCases); ++i)
            out << (i ? "," : "") << "[" << kCases[i].schema << "," << kCases[i].value << "]";
        out << "]";
    }
    // The error output is merged into the normal one, so a failure message can show what the
    // interpreter complained about. Lines that begin with neither 0 nor 1 are ignored below.
    const std::string command = "/usr/bin/python3 " + BuildFolders::source().string() +
                                "/qlx/remote/testdata/draft3_oracle.py " + casesFile + " 2>&1";
    const ShellCommand oracle = ShellCommand::run(command);
    std::vector<bool> answers;
    std::istringstream lines(oracle.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && (line[0] == '0' || line[0] == '1'))
            answers.push_back(line[0] == '1');
    // Status 3 stands for the missing library and leads to a skipped test; another unsuccessful
    // status counts as a failure. Both clear the list, so partial answers are not compared.
    if (oracle.status == 3) {
        skip = "Debian's python3-jsonschema is not installed (scripts/setup installs it)";
        answers.clear();
    } else if (!oracle.succeeded()) {
        ADD_FAILURE() << "the oracle failed: " << oracle.output;
        answers.clear();
    }
    return answers;
}

}  // namespace

TEST(BaseValidatorOracleTest, AgreesWithDraft3ValidatorExceptWhereNamed)
{
    // Provides the folder for the case file and has to live until the oracle has run.
    TemporaryDevice device;
    std::string skip;
    const std::vector<bool> answers = oracleAnswers(device.root(), skip);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    // Stops the test on a missing or surplus answer, since from there on the verdicts would be
    // compared with the wrong rows or read past the end of the list.
    ASSERT_EQ(answers.size(), std::size(kCases));

    BaseAutoreleasePool pool;
    // One environment and its validator serve the whole table, so the cases also show that a
    // failed validation does not disturb the next one. The row number in the URL keeps the
    // registered schemas apart.
    auto environment = adoptRef(new BaseEnvironment());
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const OracleCase& c = kCases[i];
        auto schema = json(c.schema);
        auto value = json(c.value);
        // Registered, so that a "$ref" to "#" finds the schema itself.
        BaseString* url = BaseString::stringWithFormat("https://%s/case/%zu", BaseEnvironment::kDefaultServicesHost, i);
        environment->registerSchemaIds(static_cast<BaseDictionary*>(schema.get()), url);
        const bool deviates = c.deviation[0] != 0;
        // A named deviation expects the opposite verdict. For {"type":"integer"} with 1.5 the
        // oracle says false, so true is expected here. A deviation that disappears therefore fails
        // the test as well, and its text has to be emptied.
        const bool expected = deviates ? !answers[i] : answers[i];
        // The null report limits the comparison to the verdict; the entries and their paths are
        // not examined here.
        EXPECT_EQ(environment->validator()->validate(value.get(), schema.get(), nullptr), expected)
            << c.schema << " with " << c.value << (deviates ? std::string(" (differs: ") + c.deviation + ")" : "");
    }
}
