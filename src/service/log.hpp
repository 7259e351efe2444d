#pragma once
// One line per event on standard error, whole lines even from many threads. Callers never
// pass a secret, a code or a request body.
#include <string>

namespace service {
void Log(const std::string& line);
// Off: Log writes nothing (a fuzzer's millions of requests).
void SetLogging(bool on);
}
