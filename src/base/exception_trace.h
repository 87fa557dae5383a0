// The text an error log entry gives a caught exception.
#pragma once
#include <exception>
#include <string>

namespace qm {

// The trace text for an exception caught in `where` (kind and message on the last line); an
// empty `where` names a toolkit callback.
std::string exception_trace(const std::string& where, std::exception_ptr error);

}  // namespace qm
