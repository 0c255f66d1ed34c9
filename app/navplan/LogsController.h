#pragma once

#include <string>

#include "app/navplan/LogbookContent.h"
#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/mail/MFMailComposeViewControllerDelegate.h"
#include "platform/ui/UIActionSheetDelegate.h"
#include "platform/ui/UITableViewController.h"

class TimeController;
class UIActionSheet;

// The logbook: one row of the table `flights` of "logbook.sql" in the user's
// documents folder per stored flight. Creates and upgrades the table,
// inserts, updates and deletes rows, and reads them back as records: every
// non-NULL column as text at the top level, except the four times and the
// landing count, which go into "times" in the form of the time log's state
// (times as double numbers, 0 for NULL; "landingCount" an integer number;
// "departure" and "arrival" texts, empty for NULL).
//
// Every value reaches SQLite as a bound parameter, and only the table's own
// columns are written, so a stray key or a quote in a remark never breaks a
// statement. Main thread only (each wrapper serialises its own statements).
//
// It is also the logbook's screen: the root (the shared controller) lists
// this month's flights, the earlier months and years and the totals; a
// month or year opened is a further controller pushed over it. The lists
// and totals live in LogbookContent; the screen shows them, opens a flight
// in a time log, adds, deletes and mails flights.
class LogsController : public UITableViewController,
                       public UIActionSheetDelegate,
                       public MFMailComposeViewControllerDelegate {
public:
    // The four sections, in order.
    enum Section : long { kFlights = 0, kMonths = 1, kYears = 2, kTotals = 3 };

    static constexpr const char* kCreateTable =
        "CREATE TABLE flights (id INTEGER PRIMARY KEY, aircraft_callsign TEXT, aircraft_model TEXT, departure TEXT, "
        "arrival TEXT, blockOffDate double, takeOffDate double, landingDate double, blockOnDate double, "
        "landingCount INTEGER, remarks TEXT, crew TEXT)";
    static constexpr const char* kCreateBlockOffIndex =
        "CREATE INDEX IF NOT EXISTS flightsByBlockOff ON flights (blockOffDate)";

    // The process's logbook, its database opened and upgraded at creation.
    // Made on the main thread: a transfer page's thread that asks first
    // waits for the main thread to make it.
    static LogsController* sharedController();
    // The twelve localised month names, January first.
    static Ref<NSArray> monthsNames();

    // A controller without a connection: initializeDB (the shared one) or
    // openDB (a month or year screen's) opens it.
    LogsController();
    ~LogsController() override;
    // A month or year screen (its period set by the caller), titled as the root.
    static Ref<LogsController> createController();
    // The section keys "FLIGHTS", "MONTHS", "YEARS", "TOTALS".
    static Ref<NSArray> sections();

    Ref<NSString> dbPath() const;
    Ref<NSString> oldDbPath() const;
    // The legacy list of flights beside the database.
    Ref<NSString> legacyFlightsPath() const;

    // Renames "logbook.dat" to "logbook.sql" when only the old one exists,
    // opens it read-write (creating it; a damaged file is kept aside and a
    // new one made), creates the table or adds the `crew` column an older
    // table lacks, indexes the block-off time, then imports the legacy list.
    void initializeDB();
    // Only opens "logbook.sql" read-write.
    void openDB();
    // Imports "flights.plist" (an array of dictionaries) once, in one
    // transaction, then deletes it; when one flight cannot be stored none
    // is, and the list stays for the next attempt.
    void upgradeDatabase();

    // Inserts the record (no "id", or an "id" of 0) or updates its row. A time
    // the record leaves out, or sets to 0, is stored as NULL. False when the
    // statement fails (the wrapper has logged why).
    [[nodiscard]] bool updateRecord(const NSDictionary* record);
    // Deletes the row of the record's "id"; false without an "id" or when the
    // statement fails.
    [[nodiscard]] bool deleteRecord(const NSDictionary* record);

    // That UTC month's records into flightsThisMonth, newest first.
    void createFlightsForMonth(int month, int ofYear);
    Ref<NSArray> flightsThisMonth() const { return flightsThisMonth_; }
    // Every record, newest first; those without a block-off time last.
    Ref<NSArray> allFlights();
    // "flightsCount", "landingCount", "flightTime" (seconds) of the rows
    // blocked off from the first month up to, not including, the second whose
    // block time is a minute or more, with "periodStart" and "periodEnd"; nil
    // when the period holds no row.
    Ref<NSDictionary> totalsFromMonth(int month, int ofYear, int toMonth, int toYear);

    // Seconds since 1970 of the first day of the month at 00:00 UTC; month 13
    // is January of the next year.
    static double startTimestampForMonth(int month, int year);
    // The earliest block-off time of the table; 0 when no row has one.
    double oldestBlockOffDate();

    // ---- the screen's content (LogbookContent over this logbook)
    int controllerYear() const noexcept { return content_.controllerYear(); }
    int controllerMonth() const noexcept { return content_.controllerMonth(); }
    void setControllerYear(int year) noexcept { content_.setPeriod(year, content_.controllerMonth()); }
    void setControllerMonth(int month) noexcept { content_.setPeriod(content_.controllerYear(), month); }
    // The lists of the screen's period as they stand now, then computeTotal.
    void loadDBContent();
    // The totals, on the root from the user settings "flightTimeInitialCount"
    // (minutes) and "landingsInitialCount".
    void computeTotal();
    const LogbookContent& content() const noexcept { return content_; }
    LogbookContent& content() noexcept { return content_; }

    // The UTC calendar date of an instant; a null output is skipped.
    static void getYear(int* year, int* month, int* day, double fromTimeStamp);

    SQLWrapperObjC* db() const { return db_.get(); }

    // ---- the screen
    void viewWillAppear(bool animated) override;
    long numberOfSectionsInTableView(UITableView*) override { return 4; }
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    double tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath* indexPath) override;
    bool tableView_shouldIndentWhileEditingRowAtIndexPath(UITableView*, NSIndexPath* indexPath) override;
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;

    // The navigation button's action: in and out of editing; on the root the menu.
    void editFlights(NSObject* sender);
    // "Choose flights to send:": all of them, or a selection.
    void sendLogByEmailOptions();
    // Mails the flights selected and ends the selection.
    void commitSelectedFlights(NSObject* sender);
    // The mail of the selected flights while a selection exists, else of all.
    void sendLogByEmail();
    // The flights being selected for a mail; nil when no selection runs.
    static NSMutableArray* selectedFlights();
    // The time log of the flight being edited or added; nil when none.
    TimeController* editingController() const noexcept { return editingController_.get(); }

    void actionSheet_clickedButtonAtIndex(UIActionSheet*, long) override {}
    void actionSheet_didDismissWithButtonIndex(UIActionSheet* actionSheet, long buttonIndex) override;
    void mailComposeController_didFinishWithResult(MFMailComposeViewController* controller, MFMailComposeResult result,
                                                   NSError* error) override;

    // ---- export and import (LogbookExchange over this logbook's file)
    // Every flight as the mail's tab-separated attachment (UTF-8) and HTML body.
    Ref<NSData> logsToFile();
    Ref<NSString> logsToHTML();
    // The transfer page's month files; any thread, each call on its own connection.
    Ref<NSArray> availableVirtualFiles() const;
    Ref<NSData> virtualItemForID(const NSString* fileID) const;
    [[nodiscard]] bool deleteVirtualItemWithID(const NSString* fileID) const;
    // The identifier is not used.
    [[nodiscard]] bool importItem(const NSData* item, const NSString* withID, Ref<NSString>* resultLog) const;

private:
    // The rows of a "SELECT *" as records: the times and the landing count go
    // into "times".
    Ref<NSMutableArray> recordsOf(const char* query, const NSArray* parameters);
    static Ref<NSMutableDictionary> legacyRecord(const NSDictionary* flight);

    // The screen's pieces.
    bool isTopOfStack() const;
    void pushIfTop(Ref<UIViewController> screen);
    void takeBackEdit();
    void openFlight(const NSDictionary* record);
    void addLogEntry();
    void updateNavigationButton();
    void mailFlights(const NSArray* flights);
    const NSDictionary* periodAt(NSIndexPath* indexPath) const;

    Ref<SQLWrapperObjC> db_;
    LogbookContent content_;
    Ref<TimeController> editingController_;
    Ref<NSMutableDictionary> editingFlight_;
    Ref<UIActionSheet> flightsOptionsSheet_;
    Ref<UIActionSheet> sendByEmailSheet_;
    Ref<NSMutableArray> flightsThisMonth_;
    // The last INSERT statement and the column list it was made for.
    Ref<NSString> insertColumns_;
    Ref<NSString> insertQuery_;
};
