/*
 * Checks that an error object can be filled from a report, read like a dictionary, and thrown as a
 * pointer. The first test covers contents and equality; the second follows one heap object from
 * throw to catch and watches its reference count, because the catching code has to give up the
 * thrower's reference.
 */
#include <gtest/gtest.h>

#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseException.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/BaseStringText.h"

namespace {

TEST(BaseException, IsADictionaryOfReportEntries)
{
    BaseAutoreleasePool pool;
    BaseDictionary report;
    report.setCStringForCStringKey("bad request", "message");
    report.setIntForCStringKey(2, "level", 1);
    auto exception = adoptRef(new BaseException(&report));
    // className is not overridden, so the name alone does not tell an exception from a plain
    // dictionary.
    EXPECT_STREQ(exception->className(), "BaseDictionary");
    EXPECT_EQ(exception->count(), 2u);
    EXPECT_EQ(textOf(exception->stringForCStringKey("message", nullptr)), "bad request");
    // A copy of the entries: the report can change afterwards.
    report.removeAllObjects();
    EXPECT_EQ(exception->intForCStringKey("level", 0), 2);
    EXPECT_EQ(textOf(exception->toString(BaseFormatJSON | BaseFormatCompact | BaseFormatSortedKeys)),
              "{\"level\":2,\"message\":\"bad request\"}");
    // Not equal to a plain dictionary with the same entries: another concrete class.
    BaseDictionary same;
    same.addEntriesFromDictionary(exception);
    EXPECT_FALSE(BaseObject::areEqual(exception, &same));

    auto empty = adoptRef(new BaseException());
    EXPECT_EQ(empty->count(), 0u);
    // A null report is accepted and gives the same empty state as no report.
    auto fromNull = adoptRef(new BaseException(nullptr));
    EXPECT_EQ(fromNull->count(), 0u);
}

TEST(BaseException, ThrownAsAPointerAndReleasedByTheCatcher)
{
    BaseAutoreleasePool pool;
    auto* exception = new BaseException();
    exception->setCStringForCStringKey("failed", "message");
    // The count goes to 2 here, the catcher's release brings it to 1, and the last line frees the
    // object. Without this extra reference the count read after the catch would touch freed
    // memory.
    BaseObject::retain(exception);  // kept by the test to see the catcher's release
    try {
        throw exception->setThrowLocation(__func__, __FILE__, __LINE__);
    } catch (BaseException* caught) {
        EXPECT_EQ(caught->handleCaught(), exception);
        EXPECT_EQ(textOf(caught->stringForCStringKey("message", nullptr)), "failed");
        BaseObject::release(caught);
    }
    EXPECT_EQ(exception->retainCount(), 1);
    BaseObject::release(exception);
}

}  // namespace
