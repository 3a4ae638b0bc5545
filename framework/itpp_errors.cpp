// Debian's IT++ is built without exception support: its error and assertion functions print
// and call abort(), which would end the host. Defining them here, with default visibility,
// makes the dynamic linker bind every call to them, also those made from inside libitpp.so,
// to these versions, which throw instead.
#include "framework/errors.h"

#include <string>

#pragma GCC visibility push(default)
namespace itpp {

void it_assert_f(std::string ass, std::string msg, std::string file, int line) {
  throw itpp_error("Assertion \"" + ass + "\" failed in " + file + " on line " + std::to_string(line) + ": " + msg);
}

void it_error_f(std::string msg, std::string file, int line) {
  throw itpp_error("Error in " + file + " on line " + std::to_string(line) + ": " + msg);
}

}  // namespace itpp
#pragma GCC visibility pop

void raise_itpp_error(const char* msg) { itpp::it_error_f(msg, __FILE__, __LINE__); __builtin_unreachable(); }
