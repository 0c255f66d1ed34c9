// BaseSerializerDelegate, what a BaseSerializer tells its owner: each object
// its reading thread reads, where an incoming file item goes, and the
// progress of file transfers. Its operations run on the thread that reads or
// writes through the serializer.
#pragma once

#include <cstdint>

class BaseDictionary;
class BaseObject;
class BaseString;

class BaseSerializerDelegate {
public:
    virtual ~BaseSerializerDelegate();

    // An object read by the reading thread. Default: nothing.
    virtual void serializerDidReadObject(BaseObject* object);
    // The folder for an incoming file item, given its attribute dictionary
    // (normal mode), or the object that stands for a skipped entry (package-
    // index mode, where the attributes hold "fo_pk"). Default: the empty
    // string.
    virtual BaseString* folderForIncomingFile(BaseDictionary* attributes);
    // The running totals after every change: finished file items (twice) and
    // file bytes moved.
    virtual void serializerProgress(int64_t files, int64_t filesAgain, int64_t bytes) = 0;
    // The reading thread ends because a read gave nothing: the stream ended,
    // or it held what could not be read or was refused (a file item whose
    // folder the delegate refused among them). Told once, on that thread.
    // Default: nothing.
    virtual void serializerDidStopReading();
};
