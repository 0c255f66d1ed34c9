// DistantObjectTransaction, one request-and-response conversation over a
// distant-object connection between two twin objects, one on each side. Its
// parameters and results are its own dictionary entries.
//
// Each direction is a zlib stream of binary-format items, one item per
// message (a dictionary with "type" rqst or rspn, and for responses "rslt"
// trok or fail, "errt" the error text of a failure, "flag" tend on the last
// response). The sender compresses at level 1 and ends every message with a
// full flush, which also closes the current packet; packets of at most
// 16384 bytes, at most 10 waiting per direction, are taken by the
// multiplexer (ConcurrentTransactionsCenter) and fed back on the other side.
//
// Threads: its own thread runs `begin` (requesting side only); a reading-ahead
// thread inflates the peer's stream; its incoming serializer's thread reads
// the peer's messages and runs `handleRequest`, `handleResponse` and the
// progress. States: 0 idle, 1 waiting, 2 running,
// -1 complete, -2 failed, -3 cancelled.
//
// Paths given by the peer resolve under the root path through
// `absolutePath`, which refuses anything that would leave it.
//
// The answering twin refuses what it cannot take (a stream it cannot read,
// a file it will not place, a message that is not a typed dictionary) with
// a failure response carrying the end flag, as every refusal, and ends at
// once, so that its peer never waits for an answer that would not come.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "qlx/core/BaseDictionary.h"
#include "qlx/notification/DelegateSlot.h"
#include "qlx/serializer/BaseSerializerDelegate.h"
#include "qlx/thread/BaseThread.h"

class BaseBuffer;
class BaseSerializer;
class BaseString;
class DistantObjectDelegate;
class IOGzipFilter;
class IOPacketProducer;
class IOPacketSignal;
class IOReadAhead;

class DistantObjectTransaction : public BaseDictionary, public BaseSerializerDelegate, public BaseThread {
public:
    enum State : int32_t {
        Idle = 0,
        Waiting = 1,
        Running = 2,
        Complete = -1,
        Failed = -2,
        Cancelled = -3,
    };
    static constexpr uint32_t kPacketSize = 16384;
    static constexpr uint32_t kQueuedPackets = 10;
    // Seconds since 1970; replaceable so that tests need not wait for
    // deadlines. Null restores the system clock.
    using Clock = int32_t (*)();
    static void setClock(Clock clock);
    static int32_t now();

    // The id comes from the process-wide counter (the first is 1).
    explicit DistantObjectTransaction(int32_t type);
    ~DistantObjectTransaction() override;

    // New pool-owned messages: {"type": rqst} and {"type": rspn, "rslt":
    // trok or fail}.
    static BaseDictionary* newRequestMessage();
    static BaseDictionary* newResponseMessage(bool success);
    // Writes a message with the outgoing serializer; false when it could not.
    [[nodiscard]] bool sendMessage(BaseDictionary* message);
    [[nodiscard]] bool sendSuccessResponse(bool end);
    [[nodiscard]] bool sendFailureResponse(BaseString* error, bool end);

    int32_t transactionId() const { return transactionId_; }
    void setTransactionId(int32_t transactionId) { transactionId_ = transactionId; }
    int32_t type() const { return type_; }
    int32_t state() const { return state_.load(); }
    float progress() const { return progress_.load(); }
    int32_t transferRate() const { return transferRate_.load(); }
    int64_t bytesDone() const { return bytesDone_.load(); }
    // Seconds of the clock when it started and when it completed (0 before).
    int32_t startTime() const { return startTime_.load(); }
    int32_t endTime() const { return endTime_.load(); }
    int64_t totalBytes() const { return totalBytes_.load(); }
    void setTotalBytes(int64_t total) { totalBytes_.store(total); }
    // The twin that answers a peer's request (its envelopes say so).
    bool isResponder() const { return responder_; }
    void setResponder(bool responder) { responder_ = responder; }

    // (BaseThread::start starts its thread, whose body runs `begin`.)
    // Not retained. Waits for a call to the previous delegate in progress on
    // another thread, so once it returns the old one is never called again;
    // a call may change its own transaction's delegate.
    void setDelegate(DistantObjectDelegate* delegate);
    // Takes no lock; the transaction calls its delegate only through its slot.
    DistantObjectDelegate* delegate() const { return delegate_.get(); }
    // The folder relative paths resolve against; when not empty, files the
    // peer sends are received there too (each under its plain "fa_name").
    void setRootPath(BaseString* path);
    BaseString* rootPath() const { return rootPath_; }
    // The root and the relative path joined ("%S%P"), pool-owned; null when
    // the relative path has a ".." component or the entry it names (or its
    // nearest existing folder) lies outside the root through a link.
    BaseString* absolutePath(const BaseString* relative) const;
    // The same for any root (empty: "/"), for whoever answers a peer outside
    // a transaction.
    static BaseString* pathUnderRoot(const BaseString* root, const BaseString* relative);
    // Waits until every outgoing packet has been taken, or the streams are
    // closed (as a cancel does).
    void waitUntilSent();
    // The removal deadline becomes now + seconds; the transaction has ended.
    void setDeadlineIn(int32_t seconds);
    bool canBeRemoved() const;
    // The next outgoing packet (pool-owned), or null.
    BaseBuffer* nextOutgoingPacket();
    // Notified whenever an outgoing packet is queued and when the outgoing
    // stream closes; the multiplexer sleeps on it.
    void setOutgoingSignal(std::shared_ptr<IOPacketSignal> signal);
    // Queues a packet of the peer's stream, waiting while 10 are queued.
    [[nodiscard]] bool feedIncomingPacket(BaseBuffer* packet);
    // Closes both streams and waits for the reading thread to end (except on
    // that thread). Whoever feeds packets calls it before letting the
    // transaction go, so that no reading thread is inside a subclass's
    // operation while that subclass is being destroyed.
    void closeStreams();

    // ---- the operations subclasses replace --------------------------------------
    // Tells the delegate the transaction started (when idle), then running.
    virtual void begin();
    virtual void markWaiting();
    // Cancelled: both streams closed, the delegate told it ended, removable
    // 5 seconds later (queued packets are dropped). Again: nothing.
    virtual void cancel();
    // Records the id under "cmd_id" and the start time; tells the delegate.
    virtual void markStarted();
    // Once every packet is sent: complete, and the delegate is told.
    virtual void finish();
    // A request goes to handleRequest, any other dictionary to handleResponse;
    // the answering twin refuses anything but a request or a response
    // ("Invalid message").
    virtual void didReceiveMessage(BaseObject* message);
    virtual void handleRequest(BaseDictionary* message);
    // trok without flag, or with tend, finishes; fail (or no result) fails
    // with "errt" or "Unknown error".
    virtual void handleResponse(BaseDictionary* message);
    virtual void updateProgress(int64_t bytes);
    virtual BaseString* statusText();
    virtual bool lingersAfterEnd();

    uint32_t hash() const override;
    BaseString* toString(uint32_t formatWord) const override;
    const char* className() const override;

    // ---- serializer delegate ------------------------------------------------------
    void serializerDidReadObject(BaseObject* object) override;
    void serializerProgress(int64_t files, int64_t filesAgain, int64_t bytes) override;
    // The peer's stream could not be read on: the answering twin refuses it
    // ("Invalid message"), unless its own streams were being closed.
    void serializerDidStopReading() override;

protected:
    void run() override;
    void setState(int32_t state) { state_.store(state); }
    // The answering twin's refusal: what else the peer sends is dropped, the
    // failure goes out with the end flag, and the transaction finishes.
    // Nothing on the requesting side, once ended, or while the streams close.
    void refuseMessage(BaseString* error);

private:
    int32_t transactionId_;
    const int32_t type_;
    std::atomic<bool> ended_ {false};
    // Set as the streams are closed (cancel, closeStreams): the reader's end
    // that follows refuses nothing.
    std::atomic<bool> closing_ {false};
    std::atomic<int32_t> state_ {Idle};
    BaseString* rootPath_;
    DelegateSlot<DistantObjectDelegate> delegate_;
    std::atomic<int32_t> startTime_ {0};
    std::atomic<int32_t> endTime_ {0};
    std::atomic<int32_t> deadline_ {0};
    std::atomic<float> progress_ {0};
    std::atomic<int32_t> transferRate_ {0};
    std::atomic<int64_t> bytesDone_ {0};
    std::atomic<int64_t> totalBytes_ {0};
    bool responder_ = false;

    IOPacketProducer* outgoingProducer_;
    IOPacketProducer* incomingProducer_;
    IOGzipFilter* outgoingFilter_;
    IOGzipFilter* incomingFilter_;
    // Inflates the peer's stream on a thread of its own, so that the reading
    // thread only decodes messages and writes their files.
    IOReadAhead* incomingReadAhead_;
    BaseSerializer* outgoingSerializer_;
    BaseSerializer* incomingSerializer_;
    // Messages are written from its own thread and from the reading thread.
    std::mutex writeLock_;
};
