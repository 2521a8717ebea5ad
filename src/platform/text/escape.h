#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace text {

// Appends c so that a text stays on one line of a text file: backslash, CR, LF, tab and the
// other control characters become backslash escapes (\\ \r \n \t \xHH).
void escapeChar(QString& out, QChar c);
QString escapeLine(QStringView text);

// Reads the escapes back. A backslash before one of `literal` stands for that character.
// Any other unknown escape fails when strict, and stays as written otherwise (files written
// by hand, where C:\dir must survive).
std::optional<QString> unescapeLine(QStringView raw, QStringView literal, bool strict);

}  // namespace text
