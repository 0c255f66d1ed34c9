// IOException, what IOExceptionFilter throws when the wrapped stream fails.
// Thrown as a pointer to a new object (`throw new IOException()`); the code
// that catches it releases it.
#pragma once

#include "qlx/core/BaseObject.h"

class IOException : public BaseObject {
public:
    IOException();
    ~IOException() override;

    IOException(const IOException&) = delete;
    IOException& operator=(const IOException&) = delete;
};
