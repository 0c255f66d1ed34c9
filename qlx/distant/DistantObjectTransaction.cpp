/*
 * Runs one exchange of messages with a peer over compressed streams cut into packets. sendMessage
 * writes through the serializer and the gzip filter into the outgoing producer, from which
 * nextOutgoingPacket takes packets; feedIncomingPacket fills the incoming one, whose data is
 * inflated, read ahead and handed to didReceiveMessage, which picks handleRequest or
 * handleResponse. Derived classes override those two and begin. Several threads share the state,
 * times and flags, and an ended transaction stays until canBeRemoved allows its removal.
 */
#include "qlx/distant/DistantObjectTransaction.h"

#include <stdlib.h>

#include <ctime>
#include <string>
#include <utility>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/DistantCodes.h"
#include "qlx/distant/DistantEnvelope.h"
#include "qlx/distant/DistantObjectDelegate.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOGzipFilter.h"
#include "qlx/io/IOPacketProducer.h"
#include "qlx/io/IOReadAhead.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/serializer/BaseSerializer.h"

namespace {

// Shared by the whole process; the constructor adds one to the old value, so the first id is 1.
std::atomic<int32_t> transactionCounter {0};

int32_t systemNow()
{
    return static_cast<int32_t>(std::time(nullptr));
}

// Source of the times and deadlines here, in whole seconds. setClock can replace it, and a null
// clock brings the system's back.
std::atomic<DistantObjectTransaction::Clock> currentClock {systemNow};

// The peer's stream, inflated ahead of the reading thread: it hands on each
// flushed message at once, and holds at most 512 KiB that are not read yet.
IOReadAhead* readAheadOf(IOGzipFilter* inflater)
{
    inflater->setReadsWhatIsReady(true);
    return new IOReadAhead(inflater, 65536, 8);
}

BaseString* codeText(int32_t code)
{
    return BaseString::stringWithFormat("%d", code);
}

int32_t codeOf(BaseDictionary* message, const char* key)
{
    int32_t code = 0;
    // 0 stands for a missing or unreadable code; none of the protocol's codes has that value.
    return DistantEnvelope::readCode(message->objectForCStringKey(key), code) ? code : 0;
}

// The real path of an existing entry, or of its nearest existing parent.
std::string realPathOfNearest(std::string path)
{
    // Drops the last component until something exists: if only /srv/a is there, /srv/a/b/c is
    // tried, then /srv/a/b, then /srv/a, whose real path is the result. The missing part is not
    // added back.
    for (;;) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            std::string result(resolved);
            ::free(resolved);
            return result;
        }
        const auto slash = path.find_last_of('/');
        // Nothing is left to shorten: a name without a slash, or an entry directly under the root,
        // ends as "/".
        if (slash == std::string::npos || slash == 0)
            return "/";
        path.resize(slash);
    }
}

// The prefix has to end at a component boundary: under the root /srv/a, /srv/a/b is inside, but
// /srv/ab is not, since its character after the prefix is "b".
bool isInside(const std::string& root, const std::string& path)
{
    // This root already ends with its slash, so the boundary test below would refuse /etc.
    if (root == "/")
        return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

}  // namespace

void DistantObjectTransaction::setClock(Clock clock)
{
    currentClock.store(clock ? clock : systemNow);
}

int32_t DistantObjectTransaction::now()
{
    return currentClock.load()();
}

// Each layer is built on the one before: producers, filters, read-ahead, serializers. C++
// initialises members in the order of their declaration, so the class has to declare them in that
// order too. Reading starts in the body, once all of them exist.
DistantObjectTransaction::DistantObjectTransaction(int32_t type)
    // Locked: its entries are read and written from its threads and its owner's.
    : BaseDictionary(1),
      BaseThread(true),
      transactionId_(transactionCounter.fetch_add(1) + 1),
      type_(type),
      rootPath_(new BaseString("")),
      outgoingProducer_(new IOPacketProducer(kPacketSize, kQueuedPackets)),
      incomingProducer_(new IOPacketProducer(kPacketSize, kQueuedPackets)),
      outgoingFilter_(new IOGzipFilter(outgoingProducer_, false, false, 1, 10, 1024)),
      incomingFilter_(new IOGzipFilter(incomingProducer_, false, false, 0, kPacketSize, 10)),
      incomingReadAhead_(readAheadOf(incomingFilter_)),
      outgoingSerializer_(new BaseSerializer(outgoingFilter_, this)),
      incomingSerializer_(new BaseSerializer(incomingReadAhead_, this))
{
    // It waits for the first packet of the peer.
    (void)incomingSerializer_->startReading();
}

DistantObjectTransaction::~DistantObjectTransaction()
{
    // The reader goes first: it calls into this object.
    closeStreams();
    stop();
    NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
    // Released from the outer layer inwards, as the serializers use the filters and read-ahead,
    // and those use the producers.
    release(incomingSerializer_);
    release(outgoingSerializer_);
    release(incomingReadAhead_);
    release(incomingFilter_);
    release(outgoingFilter_);
    release(incomingProducer_);
    release(outgoingProducer_);
    release(rootPath_);
}

const char* DistantObjectTransaction::className() const
{
    return "DistantObjectTransaction";
}

uint32_t DistantObjectTransaction::hash() const
{
    // Transactions are told apart by identity, not by their entries: the
    // address hash, which folds the high half in (heap addresses can share
    // their low 32 bits).
    return BaseObject::hash();
}

BaseString* DistantObjectTransaction::toString(uint32_t) const
{
    return BaseString::stringWithFormat("DOTransaction id %i type %i", transactionId_, type_);
}

// ---- messages ------------------------------------------------------------------

BaseDictionary* DistantObjectTransaction::newRequestMessage()
{
    // Made with new (0), so the autorelease pool owns it and the caller does not release it.
    auto* message = new (0) BaseDictionary();
    message->setObjectForCStringKey(codeText(kDistantRequest), "type");
    return message;
}

BaseDictionary* DistantObjectTransaction::newResponseMessage(bool success)
{
    auto* message = new (0) BaseDictionary();
    message->setObjectForCStringKey(codeText(kDistantResponse), "type");
    message->setObjectForCStringKey(codeText(success ? kDistantResultOK : kDistantResultFail), "rslt");
    return message;
}

bool DistantObjectTransaction::sendMessage(BaseDictionary* message)
{
    // Messages can be sent from the transaction's own thread and from the reading one; the lock
    // keeps their bytes from mixing in the one stream.
    std::lock_guard<std::mutex> guard(writeLock_);
    return outgoingSerializer_->writeObject(message);
}

bool DistantObjectTransaction::sendSuccessResponse(bool end)
{
    BaseDictionary* message = newResponseMessage(true);
    if (end)
        message->setObjectForCStringKey(codeText(kDistantFlagEnd), "flag");
    return sendMessage(message);
}

bool DistantObjectTransaction::sendFailureResponse(BaseString* error, bool end)
{
    BaseDictionary* message = newResponseMessage(false);
    // Without a text the key is left out, and the peer's handleResponse puts "Unknown error" in
    // its place.
    if (error)
        message->setObjectForCStringKey(error, "errt");
    if (end)
        message->setObjectForCStringKey(codeText(kDistantFlagEnd), "flag");
    return sendMessage(message);
}

// ---- settings ------------------------------------------------------------------

void DistantObjectTransaction::setDelegate(DistantObjectDelegate* delegate)
{
    delegate_.set(delegate);
}

void DistantObjectTransaction::setRootPath(BaseString* path)
{
    // The new text is made before the old one is released, so passing the current root path itself
    // works. Null becomes the empty text, and an empty path leaves the serializer's receive folder
    // as it was.
    BaseString* copy = path ? path->copy(0) : new BaseString("");
    release(rootPath_);
    rootPath_ = copy;
    // Files the peer sends land under the root.
    if (!copy->isEmpty())
        incomingSerializer_->setReceiveFolder(copy);
}

BaseString* DistantObjectTransaction::absolutePath(const BaseString* relative) const
{
    return pathUnderRoot(rootPath_, relative);
}

// Joins the two, or gives null if the result would leave the root. A ".." component is refused by
// its text, though a name such as "..b" passes; then links are resolved, so with /srv/a/link
// pointing to /etc, "link/x" is refused under /srv/a. The entry need not exist, since its nearest
// existing parent is tested.
BaseString* DistantObjectTransaction::pathUnderRoot(const BaseString* rootPath, const BaseString* relative)
{
    if (!rootPath || !relative)
        return nullptr;
    for (BaseArray::ConstIterator it(relative->componentsSeparatedByString("/")); it; it.next()) {
        if (static_cast<BaseString*>(it.object())->view() == "..")
            return nullptr;
    }
    BaseString* path = BaseString::stringWithFormat("%S%P", rootPath, relative);
    // The root is resolved as well: if it were itself a link, the resolved path would not begin
    // with it. An empty root means the whole file system.
    const std::string root = realPathOfNearest(rootPath->isEmpty() ? "/" : std::string(rootPath->view()));
    // The caller gets the joined path, not the resolved one.
    return isInside(root, realPathOfNearest(std::string(path->view()))) ? path : nullptr;
}

// ---- packets -------------------------------------------------------------------

void DistantObjectTransaction::waitUntilSent()
{
    // Taken means fetched from the queue, not received by the peer.
    outgoingProducer_->waitUntilTaken();
}

void DistantObjectTransaction::setDeadlineIn(int32_t seconds)
{
    // Stored before ended_, which canBeRemoved reads first: a thread that sees the end also sees
    // this deadline.
    deadline_.store(now() + seconds);
    ended_.store(true);
}

// A cancelled transaction need not have its packets taken, as its queue is closed. The deadline
// has to be past, not just reached: setDeadlineIn(5) at second 100 stores 105, so removal is
// possible from 106.
bool DistantObjectTransaction::canBeRemoved() const
{
    const bool allTaken =
        outgoingProducer_->packetsTaken() >= outgoingProducer_->packetsPushed() || state() == Cancelled;
    return allTaken && ended_.load() && deadline_.load() < now();
}

BaseBuffer* DistantObjectTransaction::nextOutgoingPacket()
{
    return outgoingProducer_->nextPacket();
}

void DistantObjectTransaction::setOutgoingSignal(std::shared_ptr<IOPacketSignal> signal)
{
    outgoingProducer_->setSignal(std::move(signal));
}

bool DistantObjectTransaction::feedIncomingPacket(BaseBuffer* packet)
{
    return incomingProducer_->pushPacket(packet);
}

void DistantObjectTransaction::closeStreams()
{
    // Set before anything closes: the reader reports its stop through serializerDidStopReading,
    // and refuseMessage then sees the flag and sends no failure.
    closing_.store(true);
    // Closing a producer only wakes the threads waiting on it: nothing to lose.
    (void)incomingProducer_->close();
    (void)outgoingProducer_->close();
    (void)incomingReadAhead_->close();
    // Comes after the closes, which wake a reader that is waiting for data.
    incomingSerializer_->stop();
}

// ---- life ----------------------------------------------------------------------

void DistantObjectTransaction::run()
{
    // Holds the pool-owned messages that begin creates on this thread.
    BaseAutoreleasePool pool;
    begin();
}

void DistantObjectTransaction::begin()
{
    // Only an idle transaction tells its start here, before the state changes; one that went
    // through markWaiting becomes Running without the call.
    if (state() == Idle) {
        delegate_.with([&](DistantObjectDelegate* delegate) { delegate->transactionDidStart(this); });
    }
    setState(Running);
}

void DistantObjectTransaction::markWaiting()
{
    setState(Waiting);
}

void DistantObjectTransaction::cancel()
{
    // Its end is told once.
    if (state_.exchange(Cancelled) == Cancelled)
        return;
    // Set before the queues close, so that the end of the incoming stream is not answered as an
    // invalid message.
    closing_.store(true);
    (void)outgoingProducer_->close();
    (void)incomingProducer_->close();
    delegate_.with([&](DistantObjectDelegate* delegate) { delegate->transactionDidEnd(this); });
    // Keeps the object for a short while after its end, for owners and threads that still hold it.
    setDeadlineIn(5);
}

void DistantObjectTransaction::markStarted()
{
    setObjectForCStringKey(codeText(transactionId_), "cmd_id");
    // updateProgress keeps a start time that is already set, so the rate counts from here.
    startTime_.store(now());
    delegate_.with([&](DistantObjectDelegate* delegate) { delegate->transactionDidStart(this); });
}

// Waits first, so that Complete and the delegate's call mean the last message has left the queue.
// It can block, so the thread that takes the packets must not call it. It sets no deadline:
// canBeRemoved still needs a call to setDeadlineIn.
void DistantObjectTransaction::finish()
{
    waitUntilSent();
    progress_.store(1.0f);
    setState(Complete);
    endTime_.store(now());
    delegate_.with([&](DistantObjectDelegate* delegate) { delegate->transactionDidEnd(this); });
}

// A request goes to handleRequest on either side. Otherwise a responder takes only responses and
// refuses the rest, including objects that are not dictionaries, whose type counts as 0; a
// requester passes other dictionaries to handleResponse and ignores what is not one.
void DistantObjectTransaction::didReceiveMessage(BaseObject* message)
{
    auto* dictionary = hasClassName(message, "BaseDictionary") ? static_cast<BaseDictionary*>(message) : nullptr;
    const int32_t type = dictionary ? codeOf(dictionary, "type") : 0;
    if (type == kDistantRequest)
        handleRequest(dictionary);
    else if (responder_ && type != kDistantResponse)
        refuseMessage(BaseString::stringWithCString("Invalid message"));
    else if (dictionary)
        handleResponse(dictionary);
}

void DistantObjectTransaction::refuseMessage(BaseString* error)
{
    // Only the answering side refuses; a requester whose stream stops sends nothing.
    if (!responder_ || closing_.load() || state() < 0)
        return;
    // The rest of a stream it refused is of no use: dropped as it comes,
    // rather than left to fill the queue and hold up the connection.
    (void)incomingProducer_->close();
    (void)incomingReadAhead_->close();
    (void)sendFailureResponse(error, true);  // refused only once the transaction is closed
    // The failure is told to the peer alone: on this side the transaction ends as Complete.
    finish();
}

void DistantObjectTransaction::handleRequest(BaseDictionary*) {}

void DistantObjectTransaction::handleResponse(BaseDictionary* message)
{
    // A missing or unreadable "rslt" counts as a failure, since codeOf then gives 0.
    if (codeOf(message, "rslt") == kDistantResultOK) {
        BaseObject* flag = message->objectForCStringKey("flag");
        // A success without a flag, or with the end flag, is the last message; one with another
        // flag leaves the transaction open for more.
        if (!flag || codeOf(message, "flag") == kDistantFlagEnd)
            finish();
        return;
    }
    BaseString* error = message->stringForCStringKey("errt", nullptr);
    if (!error)
        error = BaseString::stringWithCString("Unknown error");
    // Set before the delegate is called, so that it finds the state already Failed. This path
    // calls neither finish nor transactionDidEnd.
    setState(Failed);
    delegate_.with([&](DistantObjectDelegate* delegate) { delegate->transactionDidFail(this, error); });
}

void DistantObjectTransaction::updateProgress(int64_t bytes)
{
    const int32_t current = now();
    int32_t expected = 0;
    // 0 means not started: only the first report sets the time, and later ones leave it alone.
    startTime_.compare_exchange_strong(expected, current);
    bytesDone_.store(bytes);
    const int64_t elapsed = current - startTime_.load();
    // Under two seconds the byte count itself serves as the rate, which also avoids dividing by
    // zero. After that it is the average since the start, rounded to nearest: 11 bytes in 4
    // seconds give (11 + 2) / 4 = 3.
    transferRate_.store(static_cast<int32_t>(elapsed < 2 ? bytes : (bytes + elapsed / 2) / elapsed));
    const int64_t total = totalBytes_.load();
    // With an unknown total the progress stays as it was. 150 of 200 bytes give 0.75, and more
    // bytes than announced stop at 1.
    if (total > 0)
        progress_.store(std::min(1.0f, static_cast<float>(bytes) / static_cast<float>(total)));
}

BaseString* DistantObjectTransaction::statusText()
{
    return BaseString::stringWithCString("");
}

bool DistantObjectTransaction::lingersAfterEnd()
{
    return false;
}

// ---- serializer delegate -------------------------------------------------------

void DistantObjectTransaction::serializerDidReadObject(BaseObject* object)
{
    didReceiveMessage(object);
}

void DistantObjectTransaction::serializerProgress(int64_t, int64_t, int64_t bytes)
{
    // Only the last count is used; updateProgress takes it as the running total, not as an
    // increase.
    updateProgress(bytes);
}

void DistantObjectTransaction::serializerDidStopReading()
{
    // A stream that ends by itself is handled like an invalid message; refuseMessage leaves out
    // requesters and transactions that are closing.
    refuseMessage(BaseString::stringWithCString("Invalid message"));
}
