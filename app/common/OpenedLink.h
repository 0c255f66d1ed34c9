// OpenedLink: what a URL handed to the application asks for, read before
// anything is done with it: a document to import (a file, or one a
// "pelinpro" link names, always read over HTTPS), a navigation plan or a
// flight state carried in the link itself, or nothing the application
// handles. The values a link carries decode only through the restricted
// archive codec (dictionaries, arrays, texts, data, numbers, dates).
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Ref.h"

struct OpenedLink {
    enum class Kind { ignored, document, navigationPlan, flightState };

    Kind kind = Kind::ignored;
    // A document's path (in the file system or on the server), file name and extension.
    std::string path, name, extension;
    // Where a linked document is read from: its "https" URL; empty for a file.
    std::string source;

    // Not a file and host "importdata": a navigation plan; a file or a scheme
    // beginning with "pelinpro": a document; scheme "stavrelo" with host
    // "restoreState": a flight state; anything else is ignored.
    static OpenedLink classify(const NSURL* url);
    // The archive a link's text carries, or nil: the link codec belongs to
    // the documents' mail backup, which the caller hands in.
    using PayloadReader = std::function<Ref<NSData>(const NSURL* url)>;
    // The dictionary the link's payload carries; nil when it does not decode
    // to one.
    static Ref<NSDictionary> dictionaryOfLink(const NSURL* url, const PayloadReader& payload);
};
