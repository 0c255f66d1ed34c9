// Feeds arbitrary bytes to the logbook's import, as the transfer page hands
// it an uploaded text: it either imports or says one of its three reasons;
// and to the field escapes, which must give back any text they were given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "app/navplan/LogbookExchange.h"
#include "app/navplan/LogsController.h"
#include "kit/sql/SQLWrapperObjC.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSStringFromText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    // A logbook file of its own with the table; the failed statements it logs are no finding.
    static SQLWrapperObjC* const database = [] {
        (void)Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
        char folder[] = "/tmp/logbook-fuzz-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        Ref<SQLWrapperObjC> opened =
            SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(nsString(std::string(folder) + "/logbook.sql"));
        if (!opened->executeQuery(nsString(LogsController::kCreateTable).get(), nullptr))
            std::abort();
        return keptForever(opened.get());
    }();
    static const LogbookExchange exchange(database->dbPath());

    Ref<NSString> log;
    if (!exchange.importItem(NSData::dataWithBytes(data, size).get(), &log)) {
        const std::string said = log ? log->text() : std::string();
        if (said != "Invalid file." && said != "Empty file." && said.rfind("Syntax error at line ", 0) != 0)
            std::abort();
    }
    (void)database->executeQuery(nsString("DELETE FROM flights;").get(), nullptr);

    const std::string text(reinterpret_cast<const char*>(data), size);
    if (LogbookExchange::unescapedField(LogbookExchange::escapedField(text)) != text)
        std::abort();
    int year = 0, month = 0, day = 0;
    (void)LogbookExchange::dateOfField(text, year, month, day);
    return 0;
}
