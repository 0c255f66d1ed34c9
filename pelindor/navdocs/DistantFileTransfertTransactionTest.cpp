#include "pelindor/navdocs/DistantFileTransfertTransaction.h"

#include <gtest/gtest.h>

#include <string>

#include "pelindor/navdocs/PelinFileTransferTransaction.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/DistantTestSupport.h"

namespace {

// A transfer whose state the test sets where no exchange leads to it at once.
class StatedTransfer : public DistantFileTransfertTransaction {
public:
    StatedTransfer() : DistantFileTransfertTransaction(kSyncDownload, nullptr, nullptr, {}) {}
    using DistantObjectTransaction::setState;
};

TEST(DistantFileTransfertTransactionTest, TheStatusTellsProgressFailureCancellationAndTheRate)
{
    struct Case {
        const char* what;
        int64_t total, done;
        int32_t seconds;  // from the start to the end, when it completes
        void (*reach)(StatedTransfer&);
        const char* status;
    } cases[] = {
        {"not started", 0, 0, 0, [](StatedTransfer&) {}, ""},
        {"waiting", 0, 0, 0, [](StatedTransfer& t) { t.setState(DistantObjectTransaction::Waiting); }, ""},
        {"running", 2500000, 500, 0, [](StatedTransfer& t) { t.setState(DistantObjectTransaction::Running); },
         "In progress 500 B/2.5 MB"},
        {"running, a third", 3000, 1000, 0, [](StatedTransfer& t) { t.setState(DistantObjectTransaction::Running); },
         "In progress 1.0 KB/3.0 KB"},
        {"failed", 100, 50, 0, [](StatedTransfer& t) { t.setState(DistantObjectTransaction::Failed); }, "Failed"},
        {"cancelled", 100, 50, 0, [](StatedTransfer& t) { t.cancel(); }, "Cancelled"},
        {"complete in 4 s", 10000000, 10000000, 4, [](StatedTransfer& t) { t.finish(); },
         "Complete (4 sec- 2.5 MB/sec)"},
        // Within the same second: counted as one.
        {"complete at once", 999, 999, 0, [](StatedTransfer& t) { t.finish(); }, "Complete (1 sec- 999 B/sec)"},
    };
    for (const Case& c : cases) {
        BaseAutoreleasePool pool;
        ManualTransactionClock clock;
        BaseRef<StatedTransfer> transfer = adoptRef(new StatedTransfer());
        transfer->markStarted();
        transfer->setTotalBytes(c.total);
        transfer->updateProgress(c.done);
        clock.advance(c.seconds);
        c.reach(*transfer);
        EXPECT_EQ(std::string(transfer->statusText()->view()), c.status) << c.what;
        transfer->closeStreams();
    }
}

TEST(DistantFileTransfertTransactionTest, ThePlainTransferLingersAndTheApplicationsDoesNot)
{
    BaseAutoreleasePool pool;
    BaseRef<DistantFileTransfertTransaction> plain =
        adoptRef(new DistantFileTransfertTransaction(kSyncUpload, nullptr, nullptr, {}));
    BaseRef<PelinFileTransferTransaction> application =
        adoptRef(new PelinFileTransferTransaction(kSyncUpload, nullptr, nullptr, {}));
    EXPECT_TRUE(plain->lingersAfterEnd());
    EXPECT_FALSE(application->lingersAfterEnd());
    plain->closeStreams();
    application->closeStreams();
}

}  // namespace
