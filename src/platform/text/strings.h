#pragma once

#include <QString>

namespace text {

// InStr(start, s, find): the 1-based position of the first `find` in `s` at or after
// `start`, 0 when there is none. An empty `find` gives `start`; a start past the end of `s`
// gives 0 (so does an empty `s`). Start below 1 raises kErrInvalidCall. Exact comparison.
int instr(const QString& s, const QString& find, int start = 1);

// InStrRev(s, find, start): the 1-based position of the last `find` lying wholly within
// the first `start` characters (-1: all of s), 0 when there is none.
int instrRev(const QString& s, const QString& find, int start = -1);

// Trim, LTrim, RTrim: only the blank U+0020 is taken off; tabs, line breaks and the
// full-width blank stay (QString::trimmed would take them too).
QString trim(const QString& s);
QString ltrim(const QString& s);
QString rtrim(const QString& s);

// The Like operator with exact comparison: "*" any run of characters, "?" one character,
// "#" one digit 0-9, "[abc]" / "[a-z]" one character of the list, "[!abc]" one outside it;
// every other character matches itself. The whole text must match. A pattern the runtime
// refused (an unclosed "[", a range running backwards) matches nothing.
bool like(const QString& s, const QString& pattern);

}  // namespace text
