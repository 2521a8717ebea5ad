#pragma once

#include "text/error.h"

#include <utility>

namespace vqm {

// One step under a routine's runtime-error trap: a runtime error goes to onError and the work
// resumes after the step, as the routines that log an error and go on do. False when the step
// raised.
template <typename Step, typename OnError>
bool trapped(Step&& step, OnError&& onError) {
  try {
    std::forward<Step>(step)();
    return true;
  } catch (const text::RuntimeError& e) {
    std::forward<OnError>(onError)(e);
    return false;
  }
}

}  // namespace vqm
