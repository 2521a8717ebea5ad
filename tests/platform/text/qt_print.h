#pragma once

// Readable failure messages for Qt texts (the same printers as the engine's test fixture).

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{' << l.join(", ").toStdString() << '}';
}
inline void PrintTo(const QDateTime& d, std::ostream* os) {
  *os << d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}
