#pragma once

// Small probes of one file before the checks and the restore rely on it: its length, its
// date, and whether it is an archive holding an entry of a name.

#include "lha/lha.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace vqm {

// Codes of M000LzhChk besides 0 (found) and runtime error numbers.
inline constexpr int kLzhNotArchive = 1;
inline constexpr int kLzhOpenFailed = 2;
inline constexpr int kLzhNoEntry = 3;
inline constexpr int kLzhCloseFailed = 4;

void M000FilSize(const QString& path, qint64& size, int& code, bool show, QString& message);
void M000FilDate(const QString& path, QDateTime& date, int& code, bool show, QString& message);
// With keepOpen and code 0 the archive stays open on `handle` after its first matching entry
// (the caller goes on with UnlhaFindNext of g().unlha and closes it).
void M000LzhChk(bool keepOpen, const QString& archive, const QString& pattern, uint32_t& handle,
                lha::Entry& entry, int& code, bool show, QString& message);

}  // namespace vqm
