/*
 * Maps a data kind (call.intla1) to the table names and book range of a hierarchy update, then
 * opens those tables in the call's recordset slots. m200FillSlots numbers the slots and
 * m200FillKind looks the kind up in a constant table, so both must run before m200OpenKind, which
 * opens positions 0 and 1 of each group with those names and slots. The standard and user pairs of
 * a kind change places according to call.intmode. An open failure is logged and left in
 * call.lngErr, yet the remaining opens still run.
 */
#include "hierarchy_core/m200kinds.h"
#include "hierarchy_core/m200kindutil.h"

#include "hierarchy_core/m200call.h"

#include "hierarchy_parts/m200log.h"

#include "common/forms.h"
#include "common/logs.h"
#include "common/slots.h"
#include "common/state.h"

#include <algorithm>
#include <array>

namespace vqm {

namespace {

// When the standard and user pairs change places: never, for the files of the standard data
// (101, 106), or for those and the pattern files (108, 109).
enum class Swap { Never, Standard, Patterns };

// Unless swapped, twin0/twin1 name the twin and other tables and src0/src1 name the source and
// target tables; bookFrom and bookTo are copied unchanged into the call's book range.
struct KindTables {
  int kind;
  const char16_t* twin0;
  const char16_t* twin1;
  const char16_t* src0;
  const char16_t* src1;
  qint32 bookFrom;
  qint32 bookTo;
  Swap swap;
};

// Kinds are unique in this table, so the linear search finds at most one row; kinds such as 5, 9
// or 0 have none.
constexpr std::array<KindTables, 23> kKinds{{
    {1, u"T116", u"T114", u"T216", u"T214", 0, 0, Swap::Standard},
    {2, u"T126", u"T124", u"T226", u"T224", 0, 0, Swap::Never},
    {3, u"T156", u"T154", u"T256", u"T254", 1, 1, Swap::Never},
    {4, u"T156", u"T127", u"T256", u"T227", 2, 2, Swap::Never},
    {6, u"T156", u"T154", u"T256", u"T254", 0, 0, Swap::Standard},
    {7, u"T166", u"T164", u"T266", u"T264", 0, 0, Swap::Standard},
    {8, u"T176", u"T154", u"T276", u"T254", 0, 0, Swap::Never},
    {10, u"T186", u"T184", u"T286", u"T284", 0, 0, Swap::Never},
    {11, u"T180", u"T181", u"T280", u"T281", 0, 0, Swap::Never},
    {12, u"T146", u"T144", u"T246", u"T244", 0, 0, Swap::Never},
    {14, u"T130", u"T131", u"T230", u"T231", 100000, 100000, Swap::Never},
    {15, u"T130", u"T131", u"T230", u"T231", 1, 1, Swap::Never},
    {16, u"T180", u"T181", u"T280", u"T281", 1, 1, Swap::Never},
    // The source of kinds 17 and 18 is always the standard pair.
    {17, u"T230", u"T231", u"T130", u"T131", 10000000, 10000000, Swap::Never},
    {18, u"T230", u"T231", u"T130", u"T131", 20000000, 20000000, Swap::Never},
    {21, u"T114", u"T114", u"T214", u"T214", 0, 0, Swap::Standard},
    {22, u"T124", u"T124", u"T224", u"T224", 0, 0, Swap::Never},
    {23, u"T154", u"T154", u"T254", u"T254", 1, 1, Swap::Never},
    {26, u"T154", u"T154", u"T254", u"T254", 0, 0, Swap::Standard},
    {27, u"T400", u"T400", u"T400", u"T400", 0, 0, Swap::Never},
    {28, u"T400", u"T400", u"T400", u"T400", 0, 0, Swap::Never},
    {31, u"T180", u"T182", u"T280", u"T282", 0, 0, Swap::Patterns},
    {32, u"T180", u"T182", u"T280", u"T282", 0, 0, Swap::Patterns},
}};

// Kind 330 is kept apart from the table and checked first; it is the only kind whose range spans
// two books (1 to 2).
constexpr KindTables kLearning{330, u"T330", u"T330", u"T330", u"T330", 1, 2, Swap::Never};

// Null for any kind that is neither 330 nor in kKinds; the caller warns and fills nothing.
const KindTables* kindTables(int kind) {
  if (kind == kLearning.kind) return &kLearning;
  const auto* it = std::find_if(kKinds.begin(), kKinds.end(),
                                [kind](const KindTables& k) { return k.kind == kind; });
  return it == kKinds.end() ? nullptr : it;
}

// For example, Swap::Patterns with intmode 108 swaps, while Swap::Standard with 108 does not;
// Swap::Never never swaps.
bool swaps(Swap swap, int intmode) {
  const bool standard = intmode == 101 || intmode == 106;
  if (swap == Swap::Standard) return standard;
  if (swap == Swap::Patterns) return standard || intmode == 108 || intmode == 109;
  return false;
}

// Kinds 27, 28 and 330 write into a file of their own and have no other side.
bool ownTarget(int kind) { return kind == 27 || kind == 28 || kind == 330; }

// Kind 330 writes through slotLearn; kinds 27 and 28 use slotOther, both opened with the link file
// as subject.
int ownTargetSlot(int kind) { return kind == 330 ? slotLearn : slotOther; }

// Only a failure touches call.lngErr, replacing any earlier code, so after several opens it holds
// the last failure; a later success leaves an earlier error standing.
void openOne(M200Call& call, int rsslot, const QString& table, int dbslot, const QString& subject) {
  int err = 0;
  rsopen(table, rsslot, dbslot, err, false, call.strErrMsg);
  if (err == 0) return;
  call.lngErr = err;
  M200Log(call.lngErr, subject, table, QString(), QStringLiteral("ｵｰﾌﾟﾝ"), call.strErrMsg);
}

// An intuser of -1 opens the twin in the other file's slot, 0 in the update file's slot; any other
// value only warns and leaves the twin unopened.
void openTwin(M200Call& call, std::size_t i) {
  if (call.intuser == -1) {
    openOne(call, call.rsTwin[i], call.tblTwin[i], call.intOtherSlot, call.otherFile);
  } else if (call.intuser == 0) {
    openOne(call, call.rsTwin[i], call.tblTwin[i], call.intUpdSlot, call.fileName);
  } else {
    msgwarnSelect(QStringLiteral("vqmm200"), 4, QStringLiteral("m200mnt"),
                  QStringLiteral("intuser"), QString::number(call.intuser));
  }
}

}  // namespace

// Worked numbers: position 0 gets slots 30, 40, 50 and 60; position 1 gets 31, 41, 51 and 61. The
// loop runs over rsTwin's size and writes the same index into the other three groups.
void m200FillSlots(M200Call& call) {
  for (std::size_t i = 0; i < call.rsTwin.size(); ++i) {
    const int n = static_cast<int>(i);
    call.rsTwin[i] = 30 + n;
    call.rsSrc[i] = 40 + n;
    call.rsOther[i] = 50 + n;
    call.rsTarget[i] = 60 + n;
  }
}

// An unknown kind warns and returns, leaving the names and the book range as they were.
void m200FillKind(M200Call& call) {
  const KindTables* k = kindTables(call.intla1);
  if (k == nullptr) {
    msgwarnSelect(QStringLiteral("vqmm200"), 3, QStringLiteral("m200mnt"), QStringLiteral("intla1"),
                  QString::number(call.intla1));
    return;
  }
  // For example, kind 1 with intmode 101 swaps: the twins become T216/T214 and the source
  // T116/T114.
  const bool swap = swaps(k->swap, call.intmode);
  const QString twin0 = QString::fromUtf16(swap ? k->src0 : k->twin0);
  const QString twin1 = QString::fromUtf16(swap ? k->src1 : k->twin1);
  const QString src0 = QString::fromUtf16(swap ? k->twin0 : k->src0);
  const QString src1 = QString::fromUtf16(swap ? k->twin1 : k->src1);
  // Twin and other get the same table names, as do source and target; they differ only in the
  // database slot each group is opened in.
  call.tblTwin[0] = call.tblOther[0] = twin0;
  call.tblTwin[1] = call.tblOther[1] = twin1;
  call.tblSrc[0] = call.tblTarget[0] = src0;
  call.tblSrc[1] = call.tblTarget[1] = src1;
  call.lngBookFrom = k->bookFrom;
  call.lngBookTo = k->bookTo;
}

// Each open runs even after an earlier one failed. For kinds 27, 28 and 330 the other group stays
// unopened and the target goes to its own slot.
void m200OpenKind(M200Call& call) {
  for (std::size_t i = 0; i < 2; ++i) {
    openTwin(call, i);
    openOne(call, call.rsSrc[i], call.tblSrc[i], call.intUpdSlot, call.fileName);
    if (ownTarget(call.intla1)) {
      openOne(call, call.rsTarget[i], call.tblTarget[i], ownTargetSlot(call.intla1), call.linkFile);
    } else {
      openOne(call, call.rsOther[i], call.tblOther[i], call.intOtherSlot, call.otherFile);
      openOne(call, call.rsTarget[i], call.tblTarget[i], call.intTargetSlot, call.targetFile);
    }
  }
}

// The marker is prefixed with a comma and followed by eight commas and then extra, so extra always
// falls in the same field of the line.
void m200mntTrace(const M200Call& call, const QString& marker, const QString& extra) {
  kindutil::traceLine(call, QLatin1Char(',') + marker + QStringLiteral(",,,,,,,,") + extra);
}

}  // namespace vqm
