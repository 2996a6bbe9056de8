// The message of the fatal error a call raises, for tests that install the
// throwing fatal handler.
#pragma once
#include <functional>
#include <string>

#include "engine/platform/debug.h"

namespace kz6test {

// The message of the fatal error that fn raises, or "" when it raises none.
inline std::string fatalOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "";
}

}  // namespace kz6test
