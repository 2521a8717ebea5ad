/*
 * Decides which data kind an update file carries by trying detectors in turn, each only while no
 * kind has been found. The next-kind routine goes first. After it come an all-kinds export key,
 * stepping through kM200AllKinds one kind per call, then the single-kind keys in a fixed order,
 * and last the user base and rental price patterns. Kind matches are version-checked against the
 * installed file the kind writes to, and price files against the system's version. The "data"
 * table and the update database are closed at the end, whatever was found.
 */
#include "hierarchy_core/m200detect.h"

#include "hierarchy_core/m200call.h"
#include "hierarchy_core/m200kinds.h"

#include "hierarchy_parts/m200kindorder.h"
#include "hierarchy_parts/m200log.h"
#include "hierarchy_parts/m200nextkind.h"
#include "hierarchy_parts/m200version.h"

#include "common/slots.h"
#include "common/state.h"

#include <array>

namespace vqm {

namespace {

const QString kData = QStringLiteral("data");

// The single-kind keys are looked for in this order; the first one found wins.
constexpr std::array<int, 24> kSearchOrder{1,  2,  3,  4,  6,  7,   8,  10, 11, 12, 14, 15,
                                           16, 21, 22, 23, 26, 330, 27, 28, 31, 32, 17, 18};

db::Recordset& dataTable(const M200Call& call) {
  return g().rsSlot[static_cast<std::size_t>(call.rsSrc[0])];
}

bool seekKey(const M200Call& call, const QString& key) {
  db::Recordset& rs = dataTable(call);
  rs.seek(QStringLiteral("="), {key});
  return !rs.noMatch();
}

qint16 updateVersion(const M200Call& call) {
  return static_cast<qint16>(snull(call.rsSrc[0], QStringLiteral("I000")).toInt());
}

// The installed file whose marker a kind is checked against.
M200Installed installedFor(const M200Call& call, int kind) {
  // Kinds 27 and 28 are checked against the other-data marker and kind 330 against the learning
  // marker, both in the link database; any other kind is checked against the target's "基本_" marker
  // for the call's side.
  if (kind == 27 || kind == 28) {
    return {slotOther, call.linkFile, QStringLiteral("その他"), QStringLiteral("その他"),
            QStringLiteral("その他ﾌｧｲﾙではありません。")};
  }
  if (kind == 330) {
    return {slotLearn, call.linkFile, QStringLiteral("学習"), QStringLiteral("学習"),
            QStringLiteral("学習ﾌｧｲﾙではありません。")};
  }
  const QString marker = QStringLiteral("基本_") + call.strSide;
  return {call.intTargetSlot, call.targetFile, marker, call.strSide,
          marker + QStringLiteral("ﾌｧｲﾙではありません。")};
}

void checkKind(M200Call& call, int kind) {
  m200CheckVersion(installedFor(call, kind), call.fileName, updateVersion(call), call.lngErr,
                   call.strErrMsg);
}

// An export of all kinds: one kind a call from the counter the caller kept (the base-file
// step above sets it back to 0 for every file that is not a base file).
void exportAll(M200Call& call, int incomingPos, int& intKindPos) {
  if (!seekKey(call, QStringLiteral("書出_全て_") + call.strSide)) return;
  // An out-of-range position, including one past the last kind, sets the counter back to 0 and
  // leaves intla1 at 0.
  if (incomingPos < 0 || incomingPos >= static_cast<int>(kM200AllKinds.size())) {
    intKindPos = 0;
    return;
  }
  // For example, position 0 on entry selects the first of kM200AllKinds and leaves the counter at
  // 1 for the next call.
  intKindPos = incomingPos + 1;
  call.intla1 = kM200AllKinds[static_cast<std::size_t>(incomingPos)];
  M200Log(call.lngErr, call.fileName, QString(), QString(), call.strDataClass,
          m200la1(call.intla1));
  checkKind(call, call.intla1);
}

void singleKind(M200Call& call) {
  // Kind 330 comes before 27 and 28, and 17 and 18 come last, so a file holding several keys is
  // taken as the earliest kind in this list.
  for (const int kind : kSearchOrder) {
    const QString key = QStringLiteral("書出_") + m200la1(kind) + QLatin1Char('_') + call.strSide;
    if (!seekKey(call, key)) continue;
    call.intla1 = kind;
    checkKind(call, kind);
    return;
  }
}

// A user price file: the first key after the prefix, masked, equals the pattern. Its data
// version is checked against the version this system reads.
struct PriceFile {
  const char16_t* prefix;
  qsizetype maskLength;
  const char16_t* mask;
  const char16_t* pattern;
  const char16_t* tag;
  int kind;
};

constexpr PriceFile kBasePrices{u"基礎",       14, u"******_*******", u"基礎_******_*******_ﾕｰｻﾞｰ",
                                u"DATC??????", -1};
constexpr PriceFile kRentalPrices{u"損料", 8, u"****_***", u"損料_****_***_ﾕｰｻﾞｰ", u"DATC????", -2};

bool isPriceKey(const QString& key, const PriceFile& p) {
  const QString pattern = QString::fromUtf16(p.pattern);
  // Keys of another length are rejected before masking.
  if (key.size() != pattern.size()) return false;
  const qsizetype end = 3 + p.maskLength;
  // The masked span may hold anything; the first three characters and the rest after the span must
  // equal the pattern's.
  return key.left(3) + QString::fromUtf16(p.mask) + key.mid(end) == pattern;
}

void priceFile(M200Call& call, const PriceFile& p) {
  db::Recordset& rs = dataTable(call);
  rs.seek(QStringLiteral(">"), {QString::fromUtf16(p.prefix)});
  // Seeking ">" lands on the first key after the prefix; if there is none, this is not a price
  // file.
  if (rs.noMatch() || rs.eof()) return;
  if (!isPriceKey(snull(call.rsSrc[0], QStringLiteral("A000")).toString(), p)) return;
  const qint16 version = updateVersion(call);
  qint16 expected = 0;
  const int compared = databaseversion(QString::fromUtf16(p.tag), version, expected);
  // A negative result means the data is too old for this system and a positive one means it is too
  // new. Either fails the call with -1, yet the kind is still set.
  if (compared != 0) {
    call.lngErr = -1;
    call.strErrMsg =
        compared < 0 ? QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝに対応していない、古いﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。")
                     : QStringLiteral("現在のｼｽﾃﾑﾊﾞｰｼﾞｮﾝが対応していない、新しいﾊﾞｰｼﾞｮﾝﾃﾞｰﾀです。");
    M200Log(-1, call.fileName, QString::number(version), QString(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ"),
            call.strErrMsg);
  }
  call.intla1 = p.kind;
}

void closeUpdateFile(M200Call& call) {
  int err = 0;
  rsclose(call.rsSrc[0], err, false, call.strErrMsg);
  if (err != 0) {
    call.lngErr = err;
    M200Log(call.lngErr, call.fileName, kData, QString(), QStringLiteral("ｸﾛｰｽﾞ"), call.strErrMsg);
  }
  // The database close is judged on its own; a failure there overwrites any recordset-close error
  // already in lngErr.
  err = 0;
  dbclose(call.intUpdSlot, err, false, call.strErrMsg);
  if (err != 0) {
    call.lngErr = err;
    M200Log(call.lngErr, call.fileName, QString(), QString(), QStringLiteral("ｸﾛｰｽﾞ"),
            call.strErrMsg);
  }
}

}  // namespace

void m200Detect(M200Call& call, int& intKindPos) {
  const int incomingPos = intKindPos;
  call.intla1 = M200MntNextKind(call.rsSrc[0], call.strSide, intKindPos, call.intuser,
                                call.fileName, call.strDataClass, call.intla1, kData,
                                call.intTargetSlot, call.targetFile, call.lngErr);
  m200mntTrace(call, QStringLiteral("1"));
  // Uses the position as it was on entry, not as the next-kind routine may have left it.
  if (call.intla1 == 0) exportAll(call, incomingPos, intKindPos);
  m200mntTrace(call, QStringLiteral("2"));
  if (call.intla1 == 0) singleKind(call);
  if (call.intla1 == 0) priceFile(call, kBasePrices);
  if (call.intla1 == 0) priceFile(call, kRentalPrices);
  closeUpdateFile(call);
  m200mntTrace(call, QStringLiteral("3"));
}

}  // namespace vqm
