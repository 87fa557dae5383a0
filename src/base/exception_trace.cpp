#include "base/exception_trace.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace qm {
namespace {

std::string demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status != 0 || !d) return name;
  std::string out(d);
  std::free(d);
  return out;
}

}  // namespace

std::string exception_trace(const std::string& where, std::exception_ptr error) {
  std::string kind, msg;
  try {
    if (error) std::rethrow_exception(error);
    kind = "unknown error";
  } catch (const std::exception& e) {
    kind = demangle(typeid(e).name());
    msg = e.what();
  } catch (...) {
    kind = "unknown exception";
  }
  std::string trace = "Error in " + (where.empty() ? std::string("a Tk callback") : where) + "\n";
  trace += kind;
  if (!msg.empty()) trace += ": " + msg;
  trace += "\n";
  return trace;
}

}  // namespace qm
