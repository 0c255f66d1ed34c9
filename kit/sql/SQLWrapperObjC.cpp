#include "kit/sql/SQLWrapperObjC.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/sql/SQLConnection.h"

namespace {

constexpr int kOpenReadOnly = SQLITE_OPEN_READONLY;                         // 0x1
constexpr int kOpenReadWrite = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;  // 0x6
constexpr std::size_t kKeyLength = 64;
constexpr double kSlowQuerySeconds = 0.25;

// Characters, not bytes, of UTF-8 text.
std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

// Every column name of every statement is checked: a table, not four ranges.
constexpr std::array<bool, 256> kIdentifierCharacters = [] {
    std::array<bool, 256> table{};
    for (unsigned char c = 0; c < 128; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return table;
}();

bool isIdentifierCharacter(char c)
{
    return kIdentifierCharacters[static_cast<unsigned char>(c)];
}

// Names go into SQL text, where no parameter can stand for them: only plain
// identifiers pass, and they go in quoted so that a keyword ("order") works.
// Appends the quoted name to `out`; false otherwise.
bool appendQuotedIdentifier(const NSObject* name, std::string& out)
{
    const NSString* string = asExactly<NSString>(name);
    // The whole text: a U+0000 inside must not hide what follows it.
    const std::string_view text = string ? std::string_view(string->text()) : std::string_view();
    const bool plain = !text.empty() && !(text[0] >= '0' && text[0] <= '9') &&
                       std::all_of(text.begin(), text.end(), isIdentifierCharacter);
    if (!plain) {
        NSLog("Not an SQL identifier: %@", name);
        return false;
    }
    out += '"';
    out += text;
    out += '"';
    return true;
}

std::optional<std::string> quotedIdentifier(const NSObject* name)
{
    std::string quoted;
    if (!appendQuotedIdentifier(name, quoted))
        return std::nullopt;
    return quoted;
}

// Writes into `buffer` (the widest double in fixed notation has 309 digits).
std::string_view charsText(char (&buffer)[400], double value, std::optional<std::chars_format> format, int precision)
{
    std::to_chars_result end = !format ? std::to_chars(buffer, std::end(buffer), value)
                                       : std::to_chars(buffer, std::end(buffer), value, *format, precision);
    return std::string_view(buffer, static_cast<std::size_t>(end.ptr - buffer));
}

// Integral values in full; others with six decimals, or with as many digits as
// they need when six would change them.
Ref<NSString> numberText(const NSNumber& number)
{
    char buffer[400];
    if (number.kind() != NSNumber::Kind::Double) {
        const char* end = std::to_chars(buffer, std::end(buffer), number.longLongValue()).ptr;
        return nsString(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }
    const double value = number.doubleValue();
    // A whole number of the integer range (not 0, which may be -0) reads
    // the same as an integer: the common case, and much quicker to write.
    if (std::trunc(value) == value && value != 0 && std::fabs(value) < 1e18) {
        const char* end = std::to_chars(buffer, std::end(buffer), static_cast<long long>(value)).ptr;
        return nsString(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }
    if (std::trunc(value) == value)
        return nsString(charsText(buffer, value, std::chars_format::fixed, 0));
    const std::string_view sixDecimals = charsText(buffer, value, std::chars_format::fixed, 6);
    double readBack = 0;
    std::from_chars(sixDecimals.data(), sixDecimals.data() + sixDecimals.size(), readBack);
    return nsString(readBack == value ? sixDecimals : charsText(buffer, value, std::nullopt, 0));
}

Ref<NSString> valueText(NSObject* value)
{
    if (NSString* string = asExactly<NSString>(value)) {
        // Bound up to a U+0000, as a C string; texts are immutable, so one
        // without it is bound as it is.
        if (std::strlen(string->UTF8String()) == string->text().size())
            return Ref<NSString>(string);
        return NSString::stringWithUTF8String(string->UTF8String());
    }
    if (const auto* number = asExactly<NSNumber>(value))
        return numberText(*number);
    return NSString::stringWithUTF8String("N/A");
}

// The column names of a dictionary, each quoted and followed by `suffix`, with
// "," between them, one "?" for each of them ("?,?,...,?") and the value texts
// in the same order; nil when a key is not a plain identifier. The two lists
// are immutable strings, shared by the dictionaries of one form.
struct Assignments {
    Ref<NSString> columns;
    Ref<NSString> placeholders;
    Ref<NSMutableArray> texts;
};

// The lists made last on this thread and the keys they were made from, held
// so that no other object can take their place: records of one form follow
// one another, and their names need not be checked and quoted again.
struct LastColumns {
    std::vector<Ref<NSObject>> keys;
    std::string suffix;
    Ref<NSString> columns;
    Ref<NSString> placeholders;
};

Ref<NSString> placeholdersFor(std::size_t count)
{
    // A "?" at every even position.
    std::string placeholders(2 * count, '?');
    for (std::size_t i = 1; i < placeholders.size(); i += 2)
        placeholders[i] = ',';
    if (!placeholders.empty())
        placeholders.pop_back();
    return nsString(placeholders);
}

std::optional<Assignments> assignmentsFrom(const NSDictionary* dictionary, std::string_view suffix)
{
    Assignments assignments{nullptr, nullptr, NSMutableArray::arrayWithCapacity(dictionary ? dictionary->count() : 0)};
    thread_local LastColumns last;
    const std::size_t count = dictionary ? dictionary->count() : 0;
    // Keys are strings (no other kind passes), so the same objects spell
    // the same names: one pass takes the texts and compares the keys.
    std::size_t position = 0;
    bool known = last.columns && last.suffix == suffix && last.keys.size() == count;
    if (dictionary)
        dictionary->forEachEntry([&](NSObject* key, NSObject* object) {
            known = known && last.keys[position++].get() == key;
            assignments.texts->addObject(valueText(object));
        });
    if (!known) {
        std::string columns;
        columns.reserve(count * 24);
        bool plain = true;
        std::vector<Ref<NSObject>> keys;
        keys.reserve(count);
        if (dictionary)
            dictionary->forEachEntry([&](NSObject* key, NSObject*) {
                if (!plain)
                    return;
                if (!columns.empty())
                    columns += ',';
                plain = appendQuotedIdentifier(key, columns);
                columns += suffix;
                keys.emplace_back(key);
            });
        if (!plain)
            return std::nullopt;
        last = {std::move(keys), std::string(suffix), nsString(columns), placeholdersFor(count)};
    }
    assignments.columns = last.columns;
    assignments.placeholders = last.placeholders;
    return assignments;
}

bool isBlank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    return true;
}

}  // namespace

Ref<SQLWrapperObjC> SQLWrapperObjC::createSQLWrapperAtPath(Ref<NSString> path, int flags, Ref<NSString> encryptionKey)
{
    // Checked before opening, so that a bad key creates no file.
    if (encryptionKey && characterCount(encryptionKey->UTF8String()) != kKeyLength)
        return nullptr;
    Ref<SQLWrapperObjC> wrapper = (flags & 0x1) ? createSQLWrapperForEditableDabaseAtPath(std::move(path))
                                                : createSQLWrapperForDabaseAtPath(std::move(path));
    if (encryptionKey) {
        wrapper->setKey(std::move(encryptionKey));
        if (!wrapper->useKey())
            return nullptr;
    }
    // A wrong key, a missing key or a file that is no database fails here.
    if (!wrapper->executeQuery(NSString::stringWithUTF8String("SELECT count(*) FROM sqlite_master;").get(), nullptr))
        return nullptr;
    return wrapper;
}

Ref<SQLWrapperObjC> SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(Ref<NSString> path)
{
    Ref<SQLWrapperObjC> wrapper = makeRef<SQLWrapperObjC>();
    wrapper->setDbPath(std::move(path));
    wrapper->openDBRW();
    return wrapper;
}

Ref<SQLWrapperObjC> SQLWrapperObjC::createSQLWrapperForDabaseAtPath(Ref<NSString> path)
{
    Ref<SQLWrapperObjC> wrapper = makeRef<SQLWrapperObjC>();
    wrapper->setDbPath(std::move(path));
    wrapper->openDB();
    return wrapper;
}

bool SQLWrapperObjC::getColumns(Ref<NSString>& columns, Ref<NSString>& values, Ref<NSMutableArray>& parameters,
                                const NSDictionary* fromDictionary)
{
    columns = nullptr;
    values = nullptr;
    parameters = nullptr;
    std::optional<Assignments> assignments = assignmentsFrom(fromDictionary, "");
    if (!assignments)
        return false;
    columns = std::move(assignments->columns);
    values = std::move(assignments->placeholders);
    parameters = std::move(assignments->texts);
    return true;
}

Ref<NSString> SQLWrapperObjC::getUpdateStatementFromDictionary(const NSDictionary* dictionary,
                                                               Ref<NSMutableArray>& parameters)
{
    parameters = nullptr;
    std::optional<Assignments> assignments = assignmentsFrom(dictionary, "=?");
    if (!assignments)
        return nullptr;
    parameters = std::move(assignments->texts);
    return std::move(assignments->columns);
}

void SQLWrapperObjC::openDB()
{
    open(kOpenReadOnly);
}

void SQLWrapperObjC::openDBRW()
{
    open(kOpenReadWrite);
}

void SQLWrapperObjC::open(int flags)
{
    std::lock_guard lock(lock_);
    closeHandle();
    std::string error;
    // Every use of the connection holds lock_, so SQLite's own lock on each
    // call (column reads included) would only be taken again for nothing.
    database_ = SQLConnection::open(dbPath_ ? dbPath_->UTF8String() : nullptr, flags | SQLITE_OPEN_NOMUTEX, error);
    if (!database_)
        NSLog("Unable to open db at path %@, %s", dbPath_, error);
}

void SQLWrapperObjC::closeDB()
{
    std::lock_guard lock(lock_);
    closeHandle();
}

void SQLWrapperObjC::closeHandle()
{
    dropStatements();  // a connection with statements left would not close
    database_.reset();
}

bool SQLWrapperObjC::useKey()
{
    std::lock_guard lock(lock_);
    if (!database_ || !key_)
        return false;
    std::string error;
    if (SQLConnection::useKey(database_.get(), key_->UTF8String(), error))
        return true;
    NSLog("Unable to use the key of db at path %@, %s", dbPath_, error);
    return false;
}

bool SQLWrapperObjC::isDamaged()
{
    std::lock_guard lock(lock_);
    if (!database_)
        return false;
    sqlite3_stmt* check = nullptr;
    int result = sqlite3_prepare_v2(database_.get(), "PRAGMA quick_check(1)", -1, &check, nullptr);
    bool whole = false;
    if (result == SQLITE_OK && (result = sqlite3_step(check)) == SQLITE_ROW) {
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        whole = verdict && std::string_view(verdict) == "ok";
    }
    sqlite3_finalize(check);
    if (result == SQLITE_ROW)
        return !whole;
    // Only a file SQLite finds damaged counts; a busy or locked one is whole.
    const int primary = result & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool SQLWrapperObjC::executeQuery(const NSString* query, NSMutableArray* resultStorage, const NSArray* parameters)
{
    return run(query, resultStorage, parameters, nullptr);
}

bool SQLWrapperObjC::readRows(const NSString* query, const NSArray* parameters,
                              const std::function<void(const SQLRow&)>& eachRow)
{
    return parameters && run(query, nullptr, parameters, &eachRow);
}

bool SQLWrapperObjC::run(const NSString* query, NSMutableArray* resultStorage, const NSArray* parameters,
                         const std::function<void(const SQLRow&)>* eachRow)
{
    std::lock_guard lock(lock_);
    if (!database_ || !query)
        return false;
    resultsStorage_ = resultStorage;
    PlatformClock& clock = PlatformClock::current();
    const double start = clock.monotonicSeconds();

    std::string error;
    const bool succeeded = parameters ? runPrepared(*query, *parameters, eachRow, error)
                                      : runText(query->UTF8String(), error);

    const double elapsed = clock.monotonicSeconds() - start;
    if (!error.empty())
        NSLog("Unable to perform query, %s, query %@", error, query);
    else if (elapsed > kSlowQuerySeconds)
        NSLog("Time to execute query %.2f. Query %@", elapsed, query);
    resultsStorage_ = nullptr;
    return succeeded;
}

bool SQLWrapperObjC::runText(const char* query, std::string& error)
{
    char* message = nullptr;
    const int result = sqlite3_exec(database_.get(), query, appendRowCallback, this, &message);
    if (message) {
        error = message;
        sqlite3_free(message);
    }
    return result == SQLITE_OK;
}

sqlite3_stmt* SQLWrapperObjC::cachedStatement(const NSString& queryString, std::string& error)
{
    if (&queryString == lastQuery_.get())
        return lastStatement_;
    sqlite3_stmt* statement = preparedStatement(queryString.UTF8String(), error);
    lastQuery_ = statement ? Ref<const NSString>(&queryString) : nullptr;
    lastStatement_ = statement;
    return statement;
}

sqlite3_stmt* SQLWrapperObjC::preparedStatement(const char* query, std::string& error)
{
    if (auto found = statements_.find(std::string_view(query)); found != statements_.end())
        return found->second.get();
    SQLStatement statement;
    const char* rest = nullptr;
    if (!SQLConnection::prepare(database_.get(), query, statement, &rest, error))
        return nullptr;
    // The parameters belong to one statement; a second one would run unbound.
    if (!statement || !isBlank(rest)) {
        error = "parameters need exactly one statement";
        return nullptr;
    }
    if (statements_.size() >= kCachedStatements)
        dropStatements();
    return statements_.emplace(query, std::move(statement)).first->second.get();
}

void SQLWrapperObjC::dropStatements()
{
    lastQuery_ = nullptr;
    lastStatement_ = nullptr;
    statements_.clear();
}

bool SQLWrapperObjC::runPrepared(const NSString& query, const NSArray& parameters,
                                 const std::function<void(const SQLRow&)>* eachRow, std::string& error)
{
    sqlite3* database = database_.get();
    sqlite3_stmt* prepared = cachedStatement(query, error);
    if (!prepared)
        return false;
    // Left ready for its next run however this one ends; the bound texts
    // belong to `parameters` and are cleared before the caller lets them go.
    struct Rewind {
        sqlite3_stmt* statement;
        ~Rewind()
        {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } rewind{prepared};

    const int placeholders = sqlite3_bind_parameter_count(prepared);
    if (static_cast<std::size_t>(placeholders) != parameters.count()) {
        error = std::to_string(parameters.count()) + " parameters for " + std::to_string(placeholders) +
                " placeholders";
        return false;
    }
    for (int i = 0; i < placeholders; ++i) {
        const NSString* text = asExactly<NSString>(parameters.peekObjectAtIndex(static_cast<std::size_t>(i)));
        if (!text) {
            error = "parameter " + std::to_string(i + 1) + " is not a string";
            return false;
        }
        const std::string& bytes = text->text();
        if (sqlite3_bind_text(prepared, i + 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC) !=
            SQLITE_OK) {
            error = sqlite3_errmsg(database);
            return false;
        }
    }

    // Column names are made once for all the rows, at the first row: a
    // statement prepared before a schema change is prepared anew by its step.
    std::vector<Ref<NSString>> names;
    std::vector<const char*> texts;
    int step;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        if (!eachRow && !resultsStorage_)
            continue;
        const int columns = sqlite3_column_count(prepared);
        if (names.empty())
            for (int i = 0; i < columns; ++i)
                names.push_back(NSString::stringWithUTF8String(sqlite3_column_name(prepared, i)));
        if (eachRow) {
            (*eachRow)(SQLRow(prepared, names));
            continue;
        }
        texts.resize(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i)
            texts[static_cast<std::size_t>(i)] = reinterpret_cast<const char*>(sqlite3_column_text(prepared, i));
        appendRow(columns, texts.data(), names.data());
    }
    if (step != SQLITE_DONE) {
        error = sqlite3_errmsg(database);
        return false;
    }
    return true;
}

int SQLWrapperObjC::appendRowCallback(void* wrapper, int count, char** texts, char** names)
{
    auto* self = static_cast<SQLWrapperObjC*>(wrapper);
    if (!self->resultsStorage_)
        return 0;
    std::vector<Ref<NSString>> keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        keys.push_back(NSString::stringWithUTF8String(names[i]));
    self->appendRow(count, texts, keys.data());
    return 0;
}

void SQLWrapperObjC::appendRow(int count, const char* const* texts, const Ref<NSString>* names)
{
    Ref<NSMutableDictionary> row = NSMutableDictionary::dictionaryWithCapacity(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!texts[i])
            continue;  // a NULL column has no entry
        Ref<NSString> text = NSString::stringWithUTF8String(texts[i]);
        if (names[i] && text)  // text that is not UTF-8 cannot become a string
            row->setObject(std::move(text), names[i]);
    }
    resultsStorage_->addObject(std::move(row));
}

Ref<NSArray> SQLWrapperObjC::getInfoForTable(const NSString* table)
{
    std::optional<std::string> name = quotedIdentifier(table);
    if (!name)
        return nullptr;
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(50);
    if (!executeQuery(nsString("PRAGMA table_info(" + *name + ");").get(), rows.get()))
        return nullptr;
    return rows;
}

long long SQLWrapperObjC::maxIDFromTable(const NSString* table)
{
    std::optional<std::string> name = quotedIdentifier(table);
    if (!name)
        return kNoMaxID;
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(10);
    if (!executeQuery(nsString("SELECT MAX(id) from " + *name + ";").get(), rows.get()) || rows->count() == 0)
        return kNoMaxID;
    const auto* row = dynamic_cast<const NSDictionary*>(rows->objectAtIndex(0).get());
    Ref<NSObject> entry = row->objectForKey(NSString::stringWithUTF8String("MAX(id)").get());
    const auto* text = dynamic_cast<const NSString*>(entry.get());
    if (!text)
        return kNoMaxID;  // an empty table: MAX is NULL
    // The leading integer of the text, as a number's reader takes it.
    std::string_view digits = text->UTF8String();
    long long id = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), id).ec != std::errc())
        return kNoMaxID;
    return id;
}

long long SQLWrapperObjC::getLastInsertedID()
{
    std::lock_guard lock(lock_);
    return database_ ? sqlite3_last_insert_rowid(database_.get()) : -1;
}
