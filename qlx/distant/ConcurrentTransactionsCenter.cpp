#include "qlx/distant/ConcurrentTransactionsCenter.h"

#include <chrono>
#include <utility>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/ConcurrentTransactionsCenterDelegate.h"
#include "qlx/distant/DistantEnvelope.h"
#include "qlx/distant/DistantObjectTransaction.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOPacketSignal.h"
#include "qlx/notification/NotificationCenter.h"

ConcurrentTransactionsCenter::ConcurrentTransactionsCenter(DistantObjectsCenter* center,
                                                           ConcurrentTransactionsCenterDelegate* delegate)
    : BaseThread(true), center_(retain(center)), delegate_(delegate), signal_(std::make_shared<IOPacketSignal>())
{
    center_->setDelegate(this);
}

ConcurrentTransactionsCenter::~ConcurrentTransactionsCenter()
{
    stop();
    delegate_.clear();
    std::vector<DistantObjectTransaction*> transactions;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        transactions.swap(transactions_);
    }
    // Cancelled first: a receive thread waiting to feed one of them gives up.
    for (DistantObjectTransaction* transaction : transactions) {
        transaction->setDelegate(nullptr);
        transaction->cancel();
    }
    // Its receive thread calls this object: it ends before anything goes.
    center_->setDelegate(nullptr);
    center_->close();
    for (DistantObjectTransaction* transaction : transactions) {
        transaction->closeStreams();
        release(transaction);
    }
    release(center_);
}

const char* ConcurrentTransactionsCenter::className() const
{
    return "ConcurrentTransactionsCenter";
}

void ConcurrentTransactionsCenter::setDelegate(ConcurrentTransactionsCenterDelegate* delegate)
{
    delegate_.set(delegate);
}

// ---- the transaction list --------------------------------------------------------

void ConcurrentTransactionsCenter::addTransaction(DistantObjectTransaction* transaction, bool start)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!isStarted() && !stopped_.load())
        BaseThread::start();
    transaction->setDelegate(this);
    transaction->setOutgoingSignal(signal_);
    transactions_.push_back(retain(transaction));
    // Packets it queued before it was added are sent now.
    signal_->notify();
    if (start)
        transaction->BaseThread::start();
}

DistantObjectTransaction* ConcurrentTransactionsCenter::transactionWithId(int32_t transactionId, bool responder)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (DistantObjectTransaction* transaction : transactions_) {
        if (transaction->transactionId() == transactionId && transaction->isResponder() == responder)
            return transaction;
    }
    return nullptr;
}

uint32_t ConcurrentTransactionsCenter::transactionCount()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return static_cast<uint32_t>(transactions_.size());
}

// ---- the sender thread ---------------------------------------------------------

void ConcurrentTransactionsCenter::run()
{
    // Removal deadlines pass, and an owner lets the multiplexer go, with
    // nothing to notify: an idle sender looks again this often.
    constexpr std::chrono::milliseconds idleLook(50);
    while (isRunning()) {
        BaseAutoreleasePool pool;
        // Read before the pass: a packet queued during it wakes the wait.
        const uint64_t seen = signal_->generation();
        if (!sendPass())
            signal_->waitPast(seen, idleLook);
    }
    if (BaseObject* loop = NotificationCenter::defaultCenter()->eventLoop()) {
        static_cast<BaseEventLoop*>(loop)->postMessageAfterDelay(
            BaseString::constantString("ConcurrentCenterDidClose"), nullptr, this, 2);
    }
}

bool ConcurrentTransactionsCenter::stop()
{
    {
        // Under the lock: an addTransaction in progress starts it before.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        stopped_.store(true);
    }
    return BaseThread::stop();
}

void ConcurrentTransactionsCenter::willStop()
{
    signal_->notify();
}

bool ConcurrentTransactionsCenter::sendPass()
{
    // The envelopes of the pass, in list order, and the transactions it
    // removed; both are sent or released once the lock is given back.
    std::vector<BaseObject*> envelopes;
    std::vector<DistantObjectTransaction*> removed;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // Rounds rather than one packet per pass: a busy transaction keeps the
        // socket full, and every transaction still gets its turn each round.
        for (uint32_t round = 0; round < kRoundsPerPass; ++round) {
            const size_t before = envelopes.size();
            for (DistantObjectTransaction* transaction : transactions_) {
                BaseAutoreleasePool pool;
                if (BaseBuffer* packet = transaction->nextOutgoingPacket()) {
                    envelopes.push_back(retain(DistantEnvelope::newEnvelope(
                        transaction->transactionId(), transaction->type(), packet, transaction->isResponder())));
                }
            }
            if (envelopes.size() == before)
                break;
        }
        auto kept = transactions_.begin();
        for (DistantObjectTransaction* transaction : transactions_) {
            if (transaction->canBeRemoved())
                removed.push_back(transaction);
            else
                *kept++ = transaction;
        }
        transactions_.erase(kept, transactions_.end());
    }
    for (BaseObject* envelope : envelopes) {
        center_->sendObject(envelope);
        release(envelope);
    }
    for (DistantObjectTransaction* transaction : removed) {
        transaction->setDelegate(nullptr);
        transaction->closeStreams();
        release(transaction);
    }
    return !envelopes.empty();
}

// ---- routing -------------------------------------------------------------------

void ConcurrentTransactionsCenter::didReceiveObject(BaseObject* object, DistantObjectsCenter*)
{
    DistantEnvelope envelope;
    if (!DistantEnvelope::read(object, envelope))
        return;
    // Found under the lock and held while its packet is fed, which may wait.
    // An envelope of a peer's answering twin belongs to a transaction started
    // here; any other to a twin here, made when it is new. Only this
    // connection's receive thread adds twins, so none appears in between.
    DistantObjectTransaction* transaction = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        transaction = retain(transactionWithId(envelope.transactionId, !envelope.fromResponder));
    }
    if (!transaction && !envelope.fromResponder) {
        // Added within the call: once the delegate is cleared (as the
        // destructor does before taking the list) no twin joins the list.
        delegate_.with([&](ConcurrentTransactionsCenterDelegate* delegate) {
            transaction = delegate->transactionForCode(envelope.type, envelope.transactionId);
            if (!transaction)
                return;
            transaction->setTransactionId(envelope.transactionId);
            transaction->setResponder(true);
            // The twin answers from its reading thread, not its own.
            addTransaction(transaction, false);
        });
    }
    if (!transaction)
        return;
    // Refused only by a transaction that was closed meanwhile: its packets go nowhere.
    (void)transaction->feedIncomingPacket(envelope.packet);
    release(transaction);
}

// ---- transaction events --------------------------------------------------------

void ConcurrentTransactionsCenter::scheduleRemoval(DistantObjectTransaction* transaction)
{
    transaction->setDeadlineIn(transaction->lingersAfterEnd() ? 20 : 0);
}

void ConcurrentTransactionsCenter::transactionDidStart(DistantObjectTransaction* transaction)
{
    delegate_.with([&](ConcurrentTransactionsCenterDelegate* delegate) { delegate->transactionDidStart(transaction); });
}

void ConcurrentTransactionsCenter::transactionDidEnd(DistantObjectTransaction* transaction)
{
    delegate_.with([&](ConcurrentTransactionsCenterDelegate* delegate) { delegate->transactionDidEnd(transaction); });
    scheduleRemoval(transaction);
}

void ConcurrentTransactionsCenter::transactionDidFail(DistantObjectTransaction* transaction, BaseString* error)
{
    delegate_.with([&](ConcurrentTransactionsCenterDelegate* delegate) {
        delegate->transactionDidFail(transaction, error);
    });
    scheduleRemoval(transaction);
}

void ConcurrentTransactionsCenter::centerDidClose(DistantObjectsCenter* center)
{
    std::vector<DistantObjectTransaction*> transactions;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        transactions.swap(transactions_);
    }
    for (DistantObjectTransaction* transaction : transactions) {
        transaction->cancel();
        transaction->setDelegate(nullptr);
        transaction->closeStreams();
        release(transaction);
    }
    delegate_.with([&](ConcurrentTransactionsCenterDelegate* delegate) { delegate->centerDidClose(center); });
}
