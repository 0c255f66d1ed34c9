// ConcurrentTransactionsCenter, the multiplexer of the transactions of one
// distant-object connection. Its sender thread walks the live transactions in
// rounds, taking at most one packet of each per round and a few rounds per
// pass, and sends them as envelopes {"i", "t", "d"} in that order, so a large
// file does not hold up a small listing; it sleeps while no transaction has
// a packet queued and wakes as soon as one has, or on a stop. The
// connection's receive thread routes each envelope to its transaction,
// asking the delegate for the answering twin of a request not seen yet.
//
// Transactions this side started and twins answering the peer live in two
// identifier spaces: a twin's envelopes are marked (DistantEnvelope), and an
// envelope so marked only ever reaches a transaction started here.
//
// The lock guards the transaction list. The delegate is called through its
// own slot, never under the lock: setDelegate (nullptr or another) waits for
// a call in progress on another thread, so once it returns the old delegate
// is never called again, and a call may change its own multiplexer's
// delegate. Envelopes are sent after the lock is released, so a send that
// waits on a slow peer never holds up the receive thread. An ended
// transaction is removed once its packets are sent and its
// deadline has passed (at once, 20 s for one that lingers, 5 s after a
// cancel). When the connection closes every transaction is cancelled.
//
// The sender thread runs from the first addTransaction until `stop` (after
// which it is not started again, so an owner that stops and releases the
// multiplexer destroys it there) or until it alone holds the multiplexer; "ConcurrentCenterDidClose" (no data, the
// multiplexer as sender) follows 2 seconds later through the event loop, when
// there is one. Destruction cancels the transactions left and closes the
// connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qlx/distant/DistantObjectDelegate.h"
#include "qlx/notification/DelegateSlot.h"
#include "qlx/thread/BaseThread.h"

class ConcurrentTransactionsCenterDelegate;
class IOPacketSignal;

class ConcurrentTransactionsCenter : public DistantObjectDelegate, public BaseThread {
public:
    // Retains the centre and becomes its delegate (which starts its receive
    // thread); the delegate (may be null) is not retained.
    ConcurrentTransactionsCenter(DistantObjectsCenter* center, ConcurrentTransactionsCenterDelegate* delegate);
    ~ConcurrentTransactionsCenter() override;

    // Adopts the transaction (retained) and, with `start`, starts its thread.
    void addTransaction(DistantObjectTransaction* transaction, bool start);
    // The live transaction started here (or, with `responder`, answering
    // the peer) with that id; borrowed, or null.
    DistantObjectTransaction* transactionWithId(int32_t transactionId, bool responder);
    bool isOnCenter(DistantObjectsCenter* center) const { return center == center_; }
    uint32_t transactionCount();
    void setDelegate(ConcurrentTransactionsCenterDelegate* delegate);
    // Takes no lock; the multiplexer calls its delegate only through its slot.
    ConcurrentTransactionsCenterDelegate* delegate() const { return delegate_.get(); }

    const char* className() const override;

    void didReceiveObject(BaseObject* object, DistantObjectsCenter* center) override;
    void transactionDidStart(DistantObjectTransaction* transaction) override;
    void transactionDidEnd(DistantObjectTransaction* transaction) override;
    void transactionDidFail(DistantObjectTransaction* transaction, BaseString* error) override;
    void centerDidClose(DistantObjectsCenter* center) override;

    // Stops the sender thread (BaseThread::stop), which from then on is not
    // started again, even when it had not started yet.
    bool stop();
    // One pass of the sender thread: up to kRoundsPerPass rounds, each the
    // next packet of every live transaction in list order, until a round
    // finds none; true when it sent something. Also callable on a stopped
    // multiplexer, to drive the order pass by pass.
    [[nodiscard]] bool sendPass();
    static constexpr uint32_t kRoundsPerPass = 8;

protected:
    void run() override;
    // Wakes the sender thread so that it sees the stop.
    void willStop() override;

private:
    // Removal deadline of an ended transaction.
    static void scheduleRemoval(DistantObjectTransaction* transaction);
    mutable std::recursive_mutex lock_;
    std::vector<DistantObjectTransaction*> transactions_;
    DistantObjectsCenter* center_;
    DelegateSlot<ConcurrentTransactionsCenterDelegate> delegate_;
    std::atomic<bool> stopped_ {false};
    // Notified by the transactions' outgoing streams, and by the ends that
    // the sender thread must see.
    std::shared_ptr<IOPacketSignal> signal_;
};
