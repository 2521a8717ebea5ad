#pragma once

// The suite's sibling estimating component, which lives outside this program: one call names a
// method of the component and hands it a dictionary of texts; it answers with a truth value, a
// dictionary of texts and, when it raised one, an error with number and text.
//
// The default runs the component program that the installation configures (machine-wide
// value "ComponentProgram" of section "VQM" of the installation's application; a relative
// path counts from the program folder): the method is its one argument, the texts go to its
// standard input as one JSON object in their order, and it writes one JSON object to its
// standard output: {"result": true|false, "texts": {...}, "error": {"number": n,
// "description": "..."}} (texts and error optional). It runs without a shell, from the program
// folder, for at most a bounded time. With none configured the call answers "not done".

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace vqm {

// Texts by key, in the order they were put in.
using ComponentTexts = std::vector<std::pair<QString, QString>>;

struct ComponentError {
  int number = 0;  // 0: none raised
  QString description;
};

// The old runtime's numbers for a component that cannot be had (429: none configured, missing,
// not startable) and one that failed on the way (440: ended abnormally, gave no readable answer,
// did not finish in time).
inline constexpr int kComponentUnavailable = 429;
inline constexpr int kComponentFailed = 440;

// How long the default waits for the component program.
inline constexpr int kComponentTimeoutMs = 10 * 60 * 1000;

using ComponentCall = std::function<bool(const QString& method, const ComponentTexts& in,
                                         ComponentTexts& out, ComponentError& error)>;

// Calls a method of the component: the process state's replacement when a test set one
// (setComponentCall), else the configured program. error is emptied first; a failure of the
// call itself is written to the text log.
bool callComponent(const QString& method, const ComponentTexts& in, ComponentTexts& out,
                   ComponentError& error);

// Replaces the component for the rest of this process state (an empty call restores the
// default).
void setComponentCall(ComponentCall call);

// The configured program's path, resolved against the program folder; "" when none is set.
QString componentProgram();

// The default: runs program (see above) and waits at most timeoutMs for its answer.
bool runComponentProgram(const QString& program, const QString& method, const ComponentTexts& in,
                         ComponentTexts& out, ComponentError& error,
                         int timeoutMs = kComponentTimeoutMs);

}  // namespace vqm
