#pragma once

// Data, files and hand-made archives for the archive tests.

#include "lha/lha.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace lhatest {

QByteArray randomBytes(qsizetype size, uint32_t seed);
// Lines of CP932 text with numbers and Japanese words: compresses like the suite's files.
QByteArray textLike(qsizetype size, uint32_t seed);

void writeFile(const QString& path, const QByteArray& data);
void writeFile(const QString& path, const QByteArray& data, const QDateTime& modified);
QByteArray readFile(const QString& path);
// The names in a folder as raw bytes (other programs write CP932 names), reading and
// removing a file by such a name.
std::vector<QByteArray> rawNames(const QString& folder);
QByteArray readRaw(const QString& folder, const QByteArray& name);
void removeRaw(const QString& folder);

// The entry kind of an lha::Error thrown by f, or nothing when f throws none.
std::optional<lha::ErrorKind> errorOf(const std::function<void()>& f);

// A program of the test aids, or "" when it is not installed.
QString tool(const QString& name);

struct Result {
  int exitCode = -1;
  QByteArray output;  // stdout and stderr together
};
// Runs the program in dir with a UTF-8 locale.
Result run(const QString& program, const QStringList& args, const QString& dir);

// One entry of a hand-made archive; the data is stored as given under `method`.
struct RawEntry {
  int level = 2;
  QByteArray method = "-lh0-";
  QByteArray name;  // bytes as stored
  QByteArray dir;   // level 1 to 3: directory extension, 0xFF between parts ("" none)
  QByteArray data;
  uint32_t originalSize = UINT32_MAX;  // UINT32_MAX: data.size()
  uint16_t crc = 0;                    // 0: the CRC of data
  uint32_t time = 0;                   // level 0/1: MS-DOS time word pair; 2/3: Unix time
  uint8_t attribute = 0x20;
  uint8_t os = 'M';
  struct Ext {
    uint8_t type;
    QByteArray data;
  };
  std::vector<Ext> extensions;  // level 1 to 3
};
QByteArray rawArchive(const std::vector<RawEntry>& entries);

uint16_t crc16(const QByteArray& data);
// Local date and time as MS-DOS words, as the reader reports them.
uint32_t dosTime(const QDateTime& local);  // date in the high word

}  // namespace lhatest
