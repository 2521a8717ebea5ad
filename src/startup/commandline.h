#pragma once

// The pieces of the command line that the start reads before anything else: the screen is
// chosen from them before the toolkit starts, and Main takes the operation by the same rule.

#include <QString>
#include <QStringView>

#include <optional>

namespace vqm {

// A whole number, as the suite writes the operation: the old reading took any text ("x", "",
// "0x") for 0, and a mistyped operation ran a differential update.
std::optional<int> wholeNumber(QStringView text);

// The operation as typed: the text up to the first blank, or all of it.
QString typedOperation(const QString& rest);

// A start that nobody at a screen may be waiting for: a chained step ("r") or the resume after
// the system self-update (operation -1 without a start letter), which the updater starts.
// `line`: the command line, leading blanks trimmed.
bool unattendedStart(const QString& line);

}  // namespace vqm
