/*
 * Steps through the kinds of an all-kinds update file, one kind per call. The caller's counter
 * holds the position in kM200AllKinds: each call returns the kind there and advances the counter.
 * A file without the marker row, or a counter outside the list, resets the counter to 0 and
 * returns 0, which ends the caller's loop. Each kind is logged, and its data version is checked
 * against the installed file before the caller applies it.
 */
#include "hierarchy_parts/m200nextkind.h"

#include "hierarchy_parts/m200kindorder.h"
#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200version.h"

#include "common/slots.h"
#include "common/state.h"

namespace vqm {

namespace {

// The marker row, found by Key00 in the data table, is what identifies an all-kinds file.
bool isAllKindsFile(int dataSlot, const QString& marker) {
  db::Recordset& rs = g().rsSlot[static_cast<std::size_t>(dataSlot)];
  rs.setIndex(QStringLiteral("Key00"));
  rs.seek(QStringLiteral("="), {marker});
  return !rs.noMatch();
}

// A kind whose data does not fit the installed file is passed over, never applied: the
// caller stops on the error, and the driver goes on with the next file.
void checkVersion(int dataSlot, const QString& side, const QString& fileName,
                  const QString& dataTable, int targetSlot, const QString& targetFile,
                  qint32& err) {
  const QString marker = QStringLiteral("基本_") + side;
  const M200Installed installed{
      targetSlot, targetFile, marker, side, marker + QStringLiteral("ﾌｧｲﾙではありません。"),
      dataTable};
  const auto version = static_cast<qint16>(snull(dataSlot, QStringLiteral("I000")).toInt());
  qint32 code = 0;
  QString msg;
  const M200Version outcome =
      m200CheckVersion(installed, fileName, version, code, msg, {false, true});
  // Only a version that does not fit marks the file as skipped. An unreadable one leaves
  // intSkipFile alone and passes only its code on to err.
  if (outcome != M200Version::Fits && outcome != M200Version::Unreadable) g().intSkipFile = -1;
  // The first error code is kept: a later kind's code never overwrites one already there.
  if (err == 0) err = code;
}

}  // namespace

int M200MntNextKind(int dataSlot, const QString& side, int& counter, int& intuser,
                    const QString& fileName, const QString& label, int& kind,
                    const QString& dataTable, int targetSlot, const QString& targetFile,
                    qint32& err) {
  const int done = counter;
  const auto count = static_cast<int>(kM200AllKinds.size());
  // For example, a counter at the last position returns the last kind and leaves the counter equal
  // to the list size. The next call then resets it to 0 and returns 0.
  if (!isAllKindsFile(dataSlot, QStringLiteral("基本_") + side) || done < 0 || done >= count) {
    counter = 0;
    return 0;
  }
  intuser = -1;
  counter = done + 1;
  kind = kM200AllKinds[static_cast<std::size_t>(done)];
  M200Log(0, fileName, QString(), QString(), label, m200la1(kind));
  checkVersion(dataSlot, side, fileName, dataTable, targetSlot, targetFile, err);
  return kind;
}

}  // namespace vqm
