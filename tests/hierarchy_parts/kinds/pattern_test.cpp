// Sheet patterns and code reassignment (kinds 31, 32): the header's pattern text merged by the
// sibling component, the detail rows of its codes copied; a stand-in answers for the component.

#include "kind_fixture.h"

#include "hierarchy_parts/m200pattern.h"

#include "common/progress.h"
#include "common/sibling.h"
#include "common/slots.h"
#include "common/state.h"
#include "support/sysdb_fixture.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <map>

using namespace vqm;
using namespace kindtest;

namespace {

using db::FieldType;

// Header table T280 in both files. Its unique key spans book, both dates, object name and I000, so
// with the fixed dates header() gives, each book and object can have only one header.
db::TableDef headerDef() {
  return dbtest::table(
      "T280",
      {dbtest::field("L000", FieldType::Long), dbtest::field("D000", FieldType::Date),
       dbtest::field("D001", FieldType::Date), dbtest::field("A000", FieldType::Text, 30),
       dbtest::field("I000", FieldType::Integer), dbtest::field("M010", FieldType::Memo),
       dbtest::field("A010", FieldType::Text, 20)},
      {dbtest::index("Key00", {"L000", "D000", "D001", "A000", "I000"}, true)});
}

// Detail table T282. Its unique key L000, A000, I000, A001, L001 makes source and target det(2,
// "B", 0, ...) collide. det(2, "A", 1, ...) and det(2, "A", 0, ...) differ only in L001 and can
// both exist.
db::TableDef detailDef() {
  return dbtest::table(
      "T282",
      {dbtest::field("L000", FieldType::Long), dbtest::field("A000", FieldType::Text, 30),
       dbtest::field("I000", FieldType::Integer), dbtest::field("A001", FieldType::Text, 20),
       dbtest::field("L001", FieldType::Long), dbtest::field("M900", FieldType::Memo),
       dbtest::field("A010", FieldType::Text, 20)},
      {dbtest::index("Key00", {"L000", "A000", "I000", "A001", "L001"}, true)});
}

// Field order: book, the fixed dates 1997-01-01 and 2099-12-31, the object name, I000 of 0, the
// pattern text (M010) and a note (A010).
QVariantList header(int book, const QString& object, const QString& text, const QString& note) {
  return {book, day(1997, 1, 1), day(2099, 12, 31), object, 0, text, note};
}

// I000 is 0 and A001 is empty, so only book, code and serial (L001) vary the key. Flags go to M900
// and the note to A010.
QVariantList det(int book, const QString& code, int serial, const QString& note,
                 const QVariant& flags = kNull) {
  return {book, code, 0, "", serial, flags, note};
}

// The expectations show this mark appended to every copied row's flags, so "x=1;" gains it. Target
// rows of the book that carry it are the district rows the first file of the kind removes.
const QString kMark = "代理店=data;";

// The component's answer to one mode: done (True) with a text, not done, or a raised error.
struct Reply {
  bool done = true;
  QString text;
  // A nonzero error is raised whatever done says.
  int error = 0;
};

class PatternTest : public KindTest {
 protected:
  void SetUp() override {
    KindTest::SetUp();
    setComponentCall([this](const QString& method, const ComponentTexts& in, ComponentTexts& out,
                            ComponentError& error) {
      EXPECT_EQ(method, "Show_Innsatu");
      calls.push_back(in);
      const Reply r = replies[in.at(0).second];
      if (r.error != 0) {
        error = {r.error, "部品の失敗"};
        return true;  // a raised error counts, whatever the call returned
      }
      // Only a done answer gets a "return" entry; an undone one leaves out empty and returns
      // false.
      if (r.done) out.emplace_back("return", r.text);
      return r.done;
    });
  }

  void openKind(int kind, const Rows& srcHead, const Rows& srcDet, const Rows& dstHead,
                const Rows& dstDet) {
    // Each file gets the header table, then the detail table, so rows() table 0 is T280 and table
    // 1 is T282.
    open(kind, slotUser, {{headerDef(), srcHead}, {detailDef(), srcDet}},
         {{headerDef(), dstHead}, {detailDef(), dstDet}});
  }

  // inttiku is the file sort (-1 district, 0 added in these tests). intmode comes back as I000 of
  // the end record.
  int apply(int inttiku, int intmode = 0) {
    return M200MntPattern(call.fileName, call.intUpdSlot, call.intla1, call.rsTwin, call.rsSrc,
                          call.rsOther, call.rsTarget, call.lngBookTo, call.otherFile,
                          call.targetFile, call.intOtherSlot, call.intTargetSlot, inttiku, intmode);
  }

  // Header rows as the expectations compare them after the call; a null field shows as "-".
  QStringList headers() const { return rows(0, {"L000", "A000", "M010", "A010"}); }
  QStringList details() const { return rows(1, {"L000", "A000", "L001", "M900", "A010"}); }
  // Every entry of each call, "key=value" joined by "|" (a carriage return as "^").
  QStringList callTexts() const {
    QStringList out;
    for (const ComponentTexts& in : calls) {
      QStringList entries;
      // A multi-line text such as "A\rB" compares on one line as "A^B".
      for (const auto& [k, v] : in) entries << k + "=" + QString(v).replace(QChar(13), '^');
      out << entries.join('|');
    }
    return out;
  }
  // The records of the operation: "I000|I001|M010|M011".
  static QStringList records() { return vqmtest::logRecords("I000, I001, M010, M011"); }

  std::map<QString, Reply> replies;
  // Each call's input in call order, read by callTexts().
  std::vector<ComponentTexts> calls;
};

// A district file: the header text merged with the target's, district rows of the book
// replaced by the first file of the kind, every copied row flagged.
TEST_F(PatternTest, ADistrictFileMergesTheHeaderAndCopiesItsRowsFlagged) {
  struct Case {
    const char* name;
    bool firstOfKind;
    bool targetHeader;
    QStringList details;
  };
  const Case cases[] = {
      {"first file of the kind",
       true,
       true,
       {"2,A,1,代理店=data;,new", "2,B,0,x=1;代理店=data;,source B", "2,C,0,-,own",
        "3,A,0,代理店=data;,book 3"}},
      {"a later file, no target header",
       false,
       false,
       {"2,A,0,代理店=data;,old district", "2,A,1,代理店=data;,new",
        "2,B,0,x=1;代理店=data;,source B", "2,C,0,-,own", "3,A,0,代理店=data;,book 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    calls.clear();
    // Kind 31 makes one expansion call, and its answer becomes the header's pattern text, as
    // "MERGED" in the expected header shows.
    replies[QStringLiteral("パターン別に展開")] = {true, "MERGED"};
    Rows dstHead;
    // Without a target header, data_old goes empty in the call.
    if (c.targetHeader) dstHead.push_back(header(2, "Cyouhyou", "OLD", "target"));
    // Kind 31 leaves the source's book 3 alone: its CodeTukekae header is not merged and its code
    // Z row never reaches the target.
    openKind(31, {header(2, "Cyouhyou", "NEW", "source"), header(3, "CodeTukekae", "X", "32")},
             {det(2, "A", 1, "new"), det(2, "B", 0, "source B", "x=1;"), det(3, "Z", 0, "32")},
             dstHead,
             {det(2, "A", 0, "old district", kMark), det(2, "B", 0, "old B", kMark),
              det(2, "C", 0, "own"), det(3, "A", 0, "book 3", kMark)});
    // A later file keeps the old district row 2,A,0 and only overwrites 2,B,0, which shares the
    // source row's key. The first file removes both marked book 2 rows before copying. Unmarked
    // 2,C and the marked book 3 row stay in both cases.
    if (!c.firstOfKind) markApplied(31);
    EXPECT_EQ(apply(-1), 0);
    EXPECT_EQ(callTexts(), QStringList("モード=パターン別に展開|key=帳票_地区|data=NEW|data_old=" +
                                       QString(c.targetHeader ? "OLD" : "")));
    EXPECT_EQ(headers(), QStringList("2,Cyouhyou,MERGED,source"));
    EXPECT_EQ(details(), c.details);
    // One end record: I000 is the intmode 0, and I001 of 0 means success.
    EXPECT_EQ(records(), QStringList("0|0||ｺｰﾄﾞ=0 内容="));
    EXPECT_EQ(g().intMainteErr, 0);
  }
}

// cancelAtYield(1) cancels at the first yield. District row A is already gone and B stays, yet N
// is still copied and the call returns 0.
TEST_F(PatternTest, ACancelStopsOnlyTheRemovalOfTheDistrictRows) {
  replies[QStringLiteral("パターン別に展開")] = {true, "M"};
  openKind(31, {header(2, "Cyouhyou", "NEW", "source")}, {det(2, "N", 0, "new")}, {},
           {det(2, "A", 0, "a", kMark), det(2, "B", 0, "b", kMark)});
  cancelAtYield(1);
  EXPECT_EQ(apply(-1), 0);
  EXPECT_EQ(details(), QStringList({"2,B,0,代理店=data;,b", "2,N,0,代理店=data;,new"}));
}

// Failures: nothing after the failing step is written, the target keeps its pattern text and
// the end record says why.
TEST_F(PatternTest, AFailureEndsTheCallAndTheTargetKeepsItsText) {
  const QString expand = "パターン別に展開";
  // The end-record text of an undone answer; each case appends its mode and ")".
  const QString noAnswer = "ｺｰﾄﾞ=-1 内容=部品が処理できませんでした。(gn7Halvern.Show_Innsatu ";
  const QString raised = "ｺｰﾄﾞ=5 内容=部品の失敗(gn7Halvern.Show_Innsatu)";
  struct Case {
    const char* name;
    int inttiku;
    QString mode;
    Reply reply;
    QString record;
    int mainteErr;
  };
  // An undone answer leaves intMainteErr at -1, and a raised error 5 at -10. The added-file cases
  // reach extraction and combination only because earlier modes answer.
  const Case cases[] = {
      {"district, no answer",
       -1,
       expand,
       {false, ""},
       "0|1|エラー発生|" + noAnswer + expand + ")",
       -1},
      {"district, raised", -1, expand, {true, "", 5}, "0|1|エラー(gn7Halvern)|" + raised, -10},
      {"added, extraction not done",
       0,
       "パターン抽出",
       {false, ""},
       "0|1|エラー発生|" + noAnswer + "パターン抽出)",
       -1},
      {"added, combination raised",
       0,
       "パターン結合",
       {true, "", 5},
       "0|1|エラー(gn7Halvern)|" + raised,
       -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    replies.clear();
    // Every mode before the failing one answers; "A\ra" yields the single code A to extract.
    replies[expand] = {true, "A\ra"};
    replies["パターン抽出"] = {true, "A\ra"};
    replies["パターン結合"] = {true, "COMBINED"};
    replies[c.mode] = c.reply;
    openKind(32, {header(3, "CodeTukekae", "NEW", "source")}, {det(3, "A", 9, "new")},
             {header(3, "CodeTukekae", "OLD", "target")}, {det(3, "A", 0, "old", kMark)});
    // Each failure returns -1. The target keeps header text OLD and row "old", and source row
    // 3,A,9 is never copied.
    EXPECT_EQ(apply(c.inttiku), -1);
    EXPECT_EQ(headers(), QStringList("3,CodeTukekae,OLD,target"));
    EXPECT_EQ(details(), QStringList("3,A,0,代理店=data;,old"));
    EXPECT_EQ(records(), QStringList(c.record));
    EXPECT_EQ(g().intMainteErr, c.mainteErr);
  }
}

// A failing write: a record routine's failure or an engine error (a field the target lacks)
// ends the call with the failure's number, and the row it was writing is not saved.
TEST_F(PatternTest, AFailingWriteEndsTheCallWithItsNumber) {
  db::TableDef narrow = detailDef();
  narrow.fields.pop_back();  // no A010
  struct Case {
    const char* name;
    bool readOnly;
    QString action;
    qint32 code;
  };
  // A read-only target fails with 3027 and a missing A010 with 3265; both are recorded as an error
  // with that number.
  const Case cases[] = {{"read-only target", true, "エラー発生", 3027},
                        {"field missing in the target", false, "エラー発生", 3265}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    replies["パターン別に展開"] = {true, "MERGED"};
    open(31, slotUser,
         {{headerDef(), {header(2, "Cyouhyou", "NEW", "source")}},
          {detailDef(), {det(2, "A", 1, "new")}}},
         {{headerDef(), {header(2, "Cyouhyou", "OLD", "target")}},
          {c.readOnly ? detailDef() : narrow, {}}});
    // The target is reopened read-only only after its tables are built, so building still
    // succeeds.
    if (c.readOnly) {
      ASSERT_NO_FATAL_FAILURE(reopenTargetReadOnly());
    }
    EXPECT_EQ(apply(-1), -1);
    const QStringList r = records();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].startsWith("0|1|" + c.action + "|ｺｰﾄﾞ=" + QString::number(c.code) + " 内容="))
        << r[0].toStdString();
    // The detail table stays empty, so the row being written was not saved.
    EXPECT_EQ(rows(1, {"L000", "A000"}), QStringList());
    EXPECT_EQ(g().intMainteErr, c.code) << "the caller does not use the result";
  }
}

// A district row that cannot be removed is recorded as the failed delete it is; no row of the
// district is copied after it.
TEST_F(PatternTest, ARefusedRemovalOfADistrictRowIsRecordedAsAFailedDelete) {
  replies["パターン別に展開"] = {true, "MERGED"};
  openKind(31, {header(2, "Cyouhyou", "NEW", "source")}, {det(2, "N", 0, "new")},
           {header(2, "Cyouhyou", "OLD", "target")}, {det(2, "A", 0, "a", kMark)});
  // The trigger makes every delete on the target's T282 abort.
  g().dbSlot[targetSlot].execute(
      "CREATE TRIGGER refuse BEFORE DELETE ON T282 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(apply(-1), -1);
  // The selection adds A010 and A011, so the failed delete shows the target path.
  const QStringList r = vqmtest::logRecords("I000, I001, M010, A010, A011");
  ASSERT_EQ(r.size(), 2);
  // The failed delete comes first with I000 6; the end record follows.
  EXPECT_EQ(r[0], "6|1|削除失敗|" + targetPath() + "|");
  EXPECT_TRUE(r[1].startsWith("0|1|エラー発生|")) << r[1].toStdString();
  // Row A stays, and source N is not copied after the refused removal.
  EXPECT_EQ(details(), QStringList("2,A,0,代理店=data;,a"));
  EXPECT_NE(g().intMainteErr, 0);
}

TEST_F(PatternTest, ADistrictFileWithoutItsHeaderWritesNothing) {
  // No source header for book 2 Cyouhyou: the call returns -1 before any component call, and the
  // target keeps its text and rows.
  openKind(31, {}, {det(2, "A", 0, "new")}, {header(2, "Cyouhyou", "OLD", "target")},
           {det(2, "A", 0, "old", kMark)});
  EXPECT_EQ(apply(-1), -1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(headers(), QStringList("2,Cyouhyou,OLD,target"));
  EXPECT_EQ(details(), QStringList("2,A,0,代理店=data;,old"));
  EXPECT_EQ(records(), QStringList("0|1|エラー発生|ｺｰﾄﾞ=-1 内容=ﾍｯﾀﾞｰ行がありません。(Cyouhyou)"));
  EXPECT_EQ(g().intMainteErr, 0) << "the kinds after it still go in";
}

// An added file: the codes of the first expansion are extracted, the extract combined into
// the target's text, and the rows of every code of the extract replaced.
TEST_F(PatternTest, AnAddedFileReplacesTheRowsOfTheExtractedCodes) {
  // Split at tabs, this gives records "A\r1…\r8", "ONE" and "B\rb". The extraction's copy lists
  // only A and B, not the one-field record ONE.
  replies["パターン別に展開"] = {true, "A\r1\r2\r3\r4\r5\r6\r7\r8\tONE\tB\rb"};
  replies["パターン抽出"] = {true, "EXTRACT"};
  replies["パターン結合"] = {true, "COMBINED"};
  openKind(32, {header(3, "CodeTukekae", "NEW", "source")},
           {det(3, "A", 1, "src A1"), det(3, "A", 5, "src A5"), det(3, "D", 1, "src D"),
            det(3, "E", 1, "src E")},
           {header(3, "CodeTukekae", "OLD", "target")},
           {det(2, "A", 0, "book 2"), det(3, "A", 1, "old A1"), det(3, "A", 2, "old A2"),
            det(3, "C", 1, "old C"), det(3, "E", 1, "keep E")});
  // The last expansion is asked with the extract; its records may have one field.
  setComponentCall([this, inner = g().callees.component](const QString& method,
                                                         const ComponentTexts& in,
                                                         ComponentTexts& out, ComponentError& e) {
    if (in.at(2).second == "EXTRACT" && in.at(0).second == "パターン別に展開") {
      calls.push_back(in);
      out.emplace_back("return", "A\rq\tC\tD\t");
      return true;
    }
    return inner(method, in, out, e);
  });
  // inttiku 0 marks an added file; intmode 201 returns as I000 of the end record.
  EXPECT_EQ(apply(0, 201), 0);
  EXPECT_EQ(callTexts(), QStringList({"モード=パターン別に展開|key=コード付替|data=NEW",
                                      "モード=パターン抽出|key=コード付替|data=NEW|copy=A^B",
                                      "モード=パターン結合|key=コード付替|data=OLD|copy=EXTRACT",
                                      "モード=パターン別に展開|key=コード付替|data=EXTRACT"}));
  EXPECT_EQ(headers(), QStringList("3,CodeTukekae,COMBINED,source"));
  // Book 3 code A rows (old A1, A2) give way to source A1 and A5. C is removed because no source
  // row has it, D is added, and E stays since the extract names no E. Book 2 is untouched, and
  // kind 32 copies get no mark.
  EXPECT_EQ(details(), QStringList({"2,A,0,-,book 2", "3,A,1,-,src A1", "3,A,5,-,src A5",
                                    "3,D,1,-,src D", "3,E,1,-,keep E"}));
  EXPECT_EQ(records(), QStringList("201|0||ｺｰﾄﾞ=0 内容="));
}

// A progress window whose work sheet the operation uses.
class SheetWindow : public QWidget, public Progress {
 public:
  // These overrides do nothing; the test reads only the window's work sheet sprSagyo.
  void setProgressText(const QString&, const QString&) override {}
  void setCancelEnabled(bool) override {}
  bool cancelEnabled() const override { return false; }
  void unload() override {}
};

TEST_F(PatternTest, TheCodeListSkipsEmptyCodesBeforeTheFirstAndTheSheetKeepsRowsOnAFailure) {
  // A QWidget can only be made once a widget application exists.
  vqmtest::ensureWidgetApplication();
  struct Case {
    QString expansion;
    QString codes;
  };
  // "\ra\t\rb\tC\rc" yields codes "", "" and C, and the empties before C are dropped, giving "C".
  // In "A\ra\t\rb\tB\rb" the empty code follows A and is kept, giving "A^^B".
  const Case cases[] = {{"\ra\t\rb\tC\rc", "C"}, {"A\ra\t\rb\tB\rb", "A^^B"}};
  for (const Case& c : cases) {
    restart();
    calls.clear();
    auto* window = new SheetWindow;
    // frmProgress owns the window until the reset at the end of the round.
    g().frmProgress.reset(window);
    replies["パターン別に展開"] = {true, c.expansion};
    // Extraction raises error 5, so the call stops with -1 after two calls.
    replies["パターン抽出"] = {true, "", 5};
    openKind(31, {header(2, "Cyouhyou", "NEW", "source")}, {}, {}, {});
    EXPECT_EQ(apply(0), -1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(callTexts().at(1), "モード=パターン抽出|key=帳票|data=NEW|copy=" + c.codes);
    // Three records fill three sheet rows. getText(2, 3) is column 2 of row 3, the third record's
    // second field: "c", then "b".
    EXPECT_EQ(window->sprSagyo.maxRows(), 3);
    EXPECT_EQ(window->sprSagyo.getText(2, 3), c.expansion.right(1));
    g().frmProgress.reset();
  }
}

TEST_F(PatternTest, AnUnexpectedFileSortOnlyWarnsAndRecords) {
  openKind(31, {header(2, "Cyouhyou", "NEW", "source")}, {}, {}, {});
  // inttiku 1 is no known file sort. It shows one warning box naming it, makes no component call,
  // and still writes a success record with intmode 106.
  EXPECT_EQ(apply(1, 106), 0);
  EXPECT_TRUE(calls.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(
      boxes[0].text.startsWith("予期しない select 文です。[vqmm200] 9 (m200mnt) inttiku = 1"))
      << boxes[0].text.toStdString();
  EXPECT_EQ(records(), QStringList("106|0||ｺｰﾄﾞ=0 内容="));
}

// WorkSheet takes (column, row), both from 1.
TEST(WorkSheet, RowsAreCountedFromOneAndDataRowCntIsTheLastRowWithText) {
  WorkSheet sheet;
  EXPECT_FALSE(sheet.setText(1, 1, "x")) << "no rows yet";
  sheet.setMaxRows(4);
  // With 4 rows, column 7 of row 3 takes text, but column 8 and row 5 are refused.
  EXPECT_TRUE(sheet.setText(7, 3, "c"));
  EXPECT_FALSE(sheet.setText(8, 1, "x"));
  EXPECT_FALSE(sheet.setText(1, 5, "x"));
  EXPECT_EQ(sheet.dataRowCnt(), 3);
  EXPECT_EQ(sheet.getText(7, 3), "c");
  EXPECT_EQ(sheet.getText(0, 3), "");
  // Shrinking to 2 rows drops row 3, so no row has text.
  sheet.setMaxRows(2);
  EXPECT_EQ(sheet.dataRowCnt(), 0);
  sheet.setMaxRows(3);
  EXPECT_EQ(sheet.getText(7, 3), "") << "dropped rows come back empty";
  sheet.setMaxRows(0);
  EXPECT_EQ(sheet.maxRows(), 0);
}

}  // namespace
