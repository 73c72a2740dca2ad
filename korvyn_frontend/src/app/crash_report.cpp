/*
 * Prints a fixed-layout report for an exception nobody handled, to a given stream or to standard
 * output. The report gives the exception's demangled type, its message and the current call stack,
 * framed by marker lines.
 */
#include "crash_report.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <typeinfo>

#include "services/api_service.h"

namespace korvyn::client {
namespace {

std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  // Falls back to the raw name when demangling fails or returns nothing.
  return status == 0 && out ? out.get() : name;
}

std::string current_stack() {
  void* frames[64];
  // At most 64 frames are captured; if symbol lookup fails, each frame prints as '?'.
  const int n = backtrace(frames, 64);
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
  std::string out;
  for (int i = 0; i < n; ++i) out += "#" + std::to_string(i) + "      " + (symbols ? symbols.get()[i] : "?") + "\n";
  return out;
}

}  // namespace

void printCrashReport(const std::exception_ptr& error, std::ostream& out) {
  std::string type = "unknown", text = "unknown error";
  try {
    // Rethrowing is the only way to learn the type of an exception_ptr; a non-standard exception
    // keeps the text 'unknown error'.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    type = demangle(typeid(e).name());
    text = errorText(e).toStdString();
  } catch (...) {
    // Inside catch(...) the runtime still knows the thrown type, so its name can be shown.
    if (auto* t = abi::__cxa_current_exception_type()) type = demangle(t->name());
  }
  out << "====== CRASH ======\n"
      << "TYPE: " << type << "\n"
      << "ERROR: " << text << "\n"
      << "STACK:\n"
      << current_stack() << "===================" << std::endl;
}

void printCrashReport(const std::exception_ptr& error) { printCrashReport(error, std::cout); }

}  // namespace korvyn::client
