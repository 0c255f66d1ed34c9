// HTTPRequestWeb, the socket HTTP client that users create (see
// HTTPRequestAbstract): the weather source fetches its station reports
// with it, one request per query.
#pragma once

#include "qlx/http/HTTPRequestAbstract.h"

class HTTPRequestWeb : public HTTPRequestAbstract {
public:
    const char* className() const override;
};
