#pragma once

// What the differential update's version check and apply phase (update/maintephases.h) share.

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

namespace vqm {

struct MainteRun;

namespace diff {

// The file name of path as it is spelled on disk (as given when missing), in lower case.
QString fileNameOf(const QString& path);
// An update file: a four-digit update number + extension (".lzh" or ".mdb").
bool isUpdateFile(const QString& lowerName);
// An update numbered above the applied update number; one at or below it was applied before.
bool isDueUpdate(const QString& fileName);
// A unit-price file: 101 "基礎単価*", 106 "単価表*"; 0 for any other name.
int unitPriceKind(const QString& lowerName);
// The database that stands for a file in the work folder: its name up to the first "." + ".mdb".
QString workDatabase(const MainteRun& run, const QString& fileName);
// Unpacks the archive whole into the work folder and notes `database` as this call's; false
// after a failure, which is recorded and fails the run.
bool unpack(MainteRun& run, const QString& archive, const QString& database);
// Unpacks the archive whole into the work folder; false when it could not (or there is none).
// result: what stopped the unpacking (lha::Library::Unlha's result), 0 when nothing did.
bool unlhaIntoWork(const MainteRun& run, const QString& archive, int& result);
// An archive that could not be unpacked (result as above): traced, recorded and left in
// intMainteErr, so that the run fails (applying the archives after it would skip its update for
// good).
void unpackFailed(MainteRun& run, const QString& archive, int result);
// The table code is one of these.
bool among(const QString& code, std::initializer_list<const char*> codes);
// The installed standard and user data files (those of T154 and T254), "" when not
// registered. A grid row names the files of its own table: a unit-price data set's row names
// the base-price or rental file and no user file, so steps over the standard and user files
// as a whole take these.
std::pair<QString, QString> installedFiles();
// The run is failing or cancelled.
bool stopped();
// Runs a phase's work; a runtime error it raises is recorded and fails the run, so that the
// rows it did not reach are never taken for applied.
void failing(MainteRun& run, const std::function<void()>& work);

}  // namespace diff
}  // namespace vqm
