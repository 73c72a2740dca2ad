#pragma once

#include <QFuture>
#include <exception>
#include <ostream>
#include <string>

namespace korvyn::client {

// The five-part report of an error nobody handled: "====== CRASH ======",
// "TYPE: ", "ERROR: ", "STACK:" with the trace on the following lines, and
// "===================".
void printCrashReport(const std::exception_ptr& error, std::ostream& out);
void printCrashReport(const std::exception_ptr& error);

// Fire-and-forget: a failure of `future` that no one handles is reported.
template <typename T>
void guarded(QFuture<T> future) {
  future.onFailed([](const std::exception&) {
    // The handler runs inside the catch that matched the failure.
    printCrashReport(std::current_exception());
    if constexpr (!std::is_void_v<T>) return T{};
  });
}

}  // namespace korvyn::client
