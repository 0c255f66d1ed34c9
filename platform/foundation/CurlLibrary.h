// libcurl's process-wide set-up, shared by every user of libcurl in the
// process. It is not safe to run on two threads at once and costs time, so
// it runs once, from the first caller.
#pragma once

class CurlLibrary {
public:
    static void initialiseOnce();
};
