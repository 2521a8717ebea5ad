#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace text {

// The suite's text files and archive entry names are CP932 (Microsoft's Shift_JIS).
//
// Encoding maps the characters that CP932 only reaches through another code point (U+301C
// wave dash, U+2016, U+2212, U+00A2, U+00A3, U+00AC, U+00A6, U+2014) to the forms it
// round-trips (U+FF5E, U+2225, U+FF0D, U+FFE0, U+FFE1, U+FFE2, U+FFE4, U+2015) first. A
// character with no CP932 form becomes '?' and sets *ok to false. U+00A5 and U+203E go to
// 0x5C and 0x7E, as Japanese Windows did (fonts there show 0x5C as the yen sign).
QByteArray toCp932(const QString& s, bool* ok = nullptr);

// The character CP932 gives back for c: the round-trip form above for a member of those
// pairs, '\\' for U+00A5 and '~' for U+203E, else c itself. Names that differ only in such
// characters are one name once stored in CP932, and the old platform took them for one.
QChar cp932Form(QChar c);
QString cp932Forms(const QString& s);

// How an archive compares a stored name's character: its CP932 form, ASCII letters in lower
// case.
QChar storedNameFold(QChar c);
QString storedNameFolds(const QString& s);

// Decoding never fails: a byte sequence CP932 does not define becomes U+FFFD.
QString fromCp932(const QByteArray& b);

// Text with its line ends made CRLF (LF and lone CR become CRLF), encoded.
QByteArray toCp932Lines(const QString& text, bool* ok = nullptr);

// Lines of text: each line followed by CRLF, as the old runtime's line print wrote them.
QByteArray toCp932Lines(const QStringList& lines, bool* ok = nullptr);

// Decoded and split at CRLF, CR or LF; a final line end does not start another line.
QStringList fromCp932Lines(const QByteArray& b);

}  // namespace text
