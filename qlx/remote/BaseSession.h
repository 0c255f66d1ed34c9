// BaseSession, the session identifiers handed out by the online services,
// kept per URL authority and path; every outgoing message is wrapped with the
// session of the longest stored path that begins the service URL's path.
#pragma once

#include "qlx/core/BaseObject.h"

class BaseDictionary;
class BaseURL;

class BaseSession : public BaseObject {
public:
    BaseSession();
    ~BaseSession() override;

    BaseSession(const BaseSession&) = delete;
    BaseSession& operator=(const BaseSession&) = delete;

    // The entry of the longest stored path that begins the URL's path, or null.
    BaseDictionary* sessionForURL(const BaseURL* url) const;
    // A new dictionary (owned by the caller): {"sessionID" when known, "data": message}.
    BaseDictionary* queryForMessage(BaseObject* message, const BaseString* serviceURL) const;
    // The answer's "data" after recording its session; null for an answer that is not a dictionary.
    BaseObject* dataOfAnswer(BaseObject* answer, const BaseString* serviceURL);
    void updateFromAnswer(BaseDictionary* answer, const BaseString* serviceURL);
    void storeSession(BaseDictionary* answer, const BaseString* url);

private:
    // authority → (path → session entry)
    BaseDictionary* sessions_;
};
