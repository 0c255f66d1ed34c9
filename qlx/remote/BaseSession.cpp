/*
 * Remembers session entries from service answers and adds the matching identifier to outgoing
 * messages. dataOfAnswer records the session through updateFromAnswer, which changes an entry
 * already covering the target URL or has storeSession make one. queryForMessage later finds the
 * entry through sessionForURL, the lookup that both directions share.
 */
#include "qlx/remote/BaseSession.h"

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseURL.h"

namespace {

BaseURL* parsed(const BaseString* text)
{
    return BaseURL::urlWithString(text, false);
}

}  // namespace

BaseSession::BaseSession() : sessions_(new BaseDictionary()) {}

BaseSession::~BaseSession()
{
    release(sessions_);
}

BaseDictionary* BaseSession::sessionForURL(const BaseURL* url) const
{
    if (!url)
        return nullptr;
    // Paths are kept apart by authority, so a session is not sent to another host.
    auto* paths = dynamic_cast<BaseDictionary*>(sessions_->objectForKey(url->authority()));
    if (!paths)
        return nullptr;
    const BaseString* path = url->path();
    BaseDictionary* best = nullptr;
    uint32_t bestLength = 0;
    for (BaseDictionary::ConstIterator it(paths); it; it.next()) {
        // By text, not by segment: "/API" begins "/APIs".
        if (!path->hasPrefixString(it.key()))
            continue;
        // With "/API" and "/API/storage" stored, "/API/storage/x" matches both and length 12 beats
        // 4. The test for a null best lets in an empty key, whose length 0 is not above the
        // starting 0.
        if (!best || it.key()->length() > bestLength) {
            best = dynamic_cast<BaseDictionary*>(it.object());
            bestLength = it.key()->length();
        }
    }
    return best;
}

BaseDictionary* BaseSession::queryForMessage(BaseObject* message, const BaseString* serviceURL) const
{
    auto* query = new BaseDictionary();
    if (BaseDictionary* session = sessionForURL(parsed(serviceURL)))
        query->setObjectForCStringKey(session->objectForCStringKey("sessionID"), "sessionID");
    query->setObjectForCStringKey(message, "data");
    return query;
}

BaseObject* BaseSession::dataOfAnswer(BaseObject* answer, const BaseString* serviceURL)
{
    auto* dictionary = dynamic_cast<BaseDictionary*>(answer);
    if (!dictionary)
        return nullptr;
    updateFromAnswer(dictionary, serviceURL);
    // Still present after the update, which removes "data" from the stored entry and not from the
    // answer. The result belongs to the answer.
    return dictionary->objectForCStringKey("data");
}

void BaseSession::updateFromAnswer(BaseDictionary* answer, const BaseString* serviceURL)
{
    BaseObject* sessionID = answer->objectForCStringKey("sessionID");
    if (!sessionID || sessionID == BaseNull::null())
        return;
    // A "path" is taken relative to the service URL, so that a bare path
    // keeps the service's host.
    auto* path = dynamic_cast<BaseString*>(answer->objectForCStringKey("path"));
    const BaseString* target =
        path ? BaseURL::urlWithStringRelativeTo(path, parsed(serviceURL), false)->absoluteString() : serviceURL;
    // The lookup goes by prefix, so an answer for /API/storage changes an existing /API entry and
    // adds none of its own.
    BaseDictionary* entry = sessionForURL(parsed(target));
    if (!entry) {
        storeSession(answer, target);
        return;
    }
    // A new identifier means a new session, so fields of the old one must not survive; under the
    // same identifier the fields are merged.
    if (!areEqual(entry->objectForCStringKey("sessionID"), sessionID))
        entry->removeAllObjects();
    entry->addEntriesFromDictionary(answer);
    entry->removeObjectForCStringKey("data");
}

void BaseSession::storeSession(BaseDictionary* answer, const BaseString* url)
{
    BaseURL* u = parsed(url);
    auto* paths = dynamic_cast<BaseDictionary*>(sessions_->objectForKey(u->authority()));
    if (!paths) {
        paths = new BaseDictionary();
        sessions_->setObjectForKey(paths, u->authority());
        release(paths);
    }
    BaseString* key = u->path();
    auto* answerPath = dynamic_cast<BaseString*>(answer->objectForCStringKey("path"));
    // An answer path that begins the URL's path widens the entry: "/API" for /API/storage is
    // stored as "/API".
    if (answerPath && key->hasPrefixString(answerPath))
        key = answerPath;
    // Works on a copy, so that dropping "data" leaves the caller's answer whole.
    BaseDictionary* entry = answer->copy(1);
    entry->removeObjectForCStringKey("data");
    paths->setObjectForKey(entry, key);
    release(entry);
}
