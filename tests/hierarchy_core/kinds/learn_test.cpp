// The learning data (kind 330): book 1 replaced by the update file's book 2, and the settings
// rows of book 2 by edition.

#include "kind_fixture.h"

#include "hierarchy_core/m200branches.h"
#include "hierarchy_core/m200learn.h"

#include "common/registry.h"
#include "common/sibling.h"
#include "common/slots.h"
#include "common/state.h"

#include "settings/store.h"
#include "text/error.h"

using namespace vqm;
using namespace kindtest;

namespace {

// Key00 on book, A000 and A001 gives rows(0) its order: book 1 before book 2, then A000, then
// A001.
db::TableDef t330() {
  using db::FieldType;
  return dbtest::table(
      "T330",
      {dbtest::field("L000", FieldType::Long), dbtest::field("A000", FieldType::Text, 50),
       dbtest::field("A001", FieldType::Text, 100), dbtest::field("M010", FieldType::Memo)},
      {dbtest::index("Key00", {"L000", "A000", "A001"}, true)});
}

// Book 1 holds old learning rows that are to be replaced. Book 2 holds the settings rows the
// edition steps act on, and the ABC row is never touched.
const Rows kTarget = {
    {1, "学習", "old1", "x"},
    {1, "学習", "old2", "x"},
    {2, "INI", "Webﾍﾟｰｼﾞ", kNull},
    {2, "INI", "歩掛年度・単価設定ｺﾝﾎﾞ", "c"},
    {2, "INI", "共通設定", "installed"},
    {2, "MISC", "歩掛年度・単価設定ｺﾝﾎﾞ", "c2"},
    {2, "ABC", "other", "keep"},
};
// Only the book-2 rows are expected to arrive, written into book 1. The book-1 and book-3 rows
// never show up.
const Rows kSource = {
    {1, "学習", "ignored", "x"},
    {2, "INI", "共通設定", "incoming"},
    {2, "学習", "new1", "n"},
    {3, "学習", "ignored", "x"},
};

class LearnTest : public KindTest {
 protected:
  // Replaces the component with a fake. The fake records each method, keeps the input, answers
  // with answer, raises raise and returns done. SetUp clears only calls, so answer, raise and done
  // carry over through restart().
  void SetUp() override {
    KindTest::SetUp();
    calls.clear();
    setComponentCall([this](const QString& method, const ComponentTexts& in, ComponentTexts& out,
                            ComponentError& error) {
      calls << method;
      given = in;
      out = answer;
      error = raise;
      return done;
    });
  }
  void openLearn(const Rows& source, const Rows& target) {
    open(330, slotLearn, {{t330(), source}}, {{t330(), target}});
  }
  void configureWebPage(const QString& address) {
    // Writes the WebPage value under the vendor and application key, where the web page step is
    // expected to read the address.
    regsetvalue(HKEY_LOCAL_MACHINE,
                "SOFTWARE\\" + QString::fromUtf16(settings::kVendor) + "\\" + regApp() + "\\VQM",
                "WebPage", address);
  }

  QStringList calls;
  ComponentTexts given;
  ComponentTexts answer;
  ComponentError raise;
  bool done = true;
};

TEST_F(LearnTest, BookOneTakesTheUpdateFilesBookTwoAndTheSettingsFollowTheEdition) {
  const QStringList bookOne = {"1,INI,共通設定,incoming", "1,学習,new1,n"};
  struct Case {
    int edition;
    QStringList bookTwo;
  };
  const Case cases[] = {
      // The sibling maintenance program's editions: the first combo row goes, the empty web
      // page takes the configured address.
      {15,
       {"2,ABC,other,keep", "2,INI,Webﾍﾟｰｼﾞ,https://example.jp/", "2,INI,共通設定,installed",
        "2,MISC,歩掛年度・単価設定ｺﾝﾎﾞ,c2"}},
      // Merging editions: the component's combined value.
      {0,
       {"2,ABC,other,keep", "2,INI,Webﾍﾟｰｼﾞ,-", "2,INI,共通設定,merged",
        "2,INI,歩掛年度・単価設定ｺﾝﾎﾞ,c", "2,MISC,歩掛年度・単価設定ｺﾝﾎﾞ,c2"}},
      // Any other edition: no settings step.
      {5,
       {"2,ABC,other,keep", "2,INI,Webﾍﾟｰｼﾞ,-", "2,INI,共通設定,installed",
        "2,INI,歩掛年度・単価設定ｺﾝﾎﾞ,c", "2,MISC,歩掛年度・単価設定ｺﾝﾎﾞ,c2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    // Each edition needs fresh files and a fresh call, because the previous case rewrote book 2.
    restart();
    g().ProKubu = c.edition;
    configureWebPage("https://example.jp/");
    answer = {{"設定値", "merged"}};
    openLearn(kSource, kTarget);
    m200Learn(call);
    EXPECT_EQ(call.lngErr, 0);
    // The book-1 rows sort before book 2 under Key00, so joining the two lists gives the whole
    // table.
    EXPECT_EQ(rows(0), bookOne + c.bookTwo);
    EXPECT_EQ(log(), QStringList());
    // Only the merging edition (0) asks the component, and it asks once.
    EXPECT_EQ(calls.size(), c.edition == 0 ? 1 : 0);
  }
}

TEST_F(LearnTest, TheMergeAsksTheComponentWithTheInstalledAndTheIncomingValue) {
  g().ProKubu = 17;
  answer = {{"設定値", "merged"}};
  // Kept from kTarget: its book-2 INI row supplies the installed value, "installed".
  openLearn({{2, "学習", "new1", "n"}}, kTarget);  // no incoming setting: an empty one
  m200Learn(call);
  EXPECT_EQ(calls, QStringList{"Show_Kihon"});
  // The request carries the merge mode, the installed value, the incoming value (empty here) and
  // the edition as text.
  EXPECT_EQ(given, (ComponentTexts{{"モード", kMergeRequest},
                                   {"設定_システム", "installed"},
                                   {"設定_代理店", ""},
                                   {"ProKubu", "17"}}));
  EXPECT_TRUE(rows(0).contains("2,INI,共通設定,merged"));
}

TEST_F(LearnTest, WithoutACombinedValueTheSettingStaysAndWithoutTheSettingNoOneIsAsked) {
  struct Case {
    bool done;
    ComponentTexts answer;
  };
  for (const Case& c :
       {Case{false, {{"設定値", "merged"}}}, Case{true, {}}, Case{true, {{"設定値", ""}}}}) {
    restart();
    g().ProKubu = 0;
    done = c.done;
    answer = c.answer;
    openLearn(kSource, kTarget);
    m200Learn(call);
    EXPECT_TRUE(rows(0).contains("2,INI,共通設定,installed"));
    EXPECT_EQ(call.lngErr, 0);
  }

  restart();
  // The target has no INI settings row, so there is nothing to merge and the fake is never called.
  openLearn(kSource, {{2, "INI", "other", "x"}});
  m200Learn(call);
  EXPECT_EQ(calls, QStringList());
  EXPECT_EQ(rows(0), (QStringList{"1,INI,共通設定,incoming", "1,学習,new1,n", "2,INI,other,x"}));
}

TEST_F(LearnTest, AnErrorTheComponentRaisesEndsTheCall) {
  // An error raised by the component is expected to leave m200Learn as a RuntimeError carrying its
  // number.
  raise = {440, "部品が失敗しました。"};
  openLearn(kSource, kTarget);
  try {
    m200Learn(call);
    FAIL() << "no error";
  } catch (const text::RuntimeError& e) {
    EXPECT_EQ(e.number(), 440);
  }
}

TEST_F(LearnTest, OnlyAnEmptyWebPageTakesTheConfiguredAddressAndTheWalkEndsThere) {
  struct Case {
    QVariant value;
    QString address;
    QString first;
    QString second;  // another empty web page further on
  };
  const QString a = "https://example.jp/";
  // Null and "" count as empty and take the address. " " and an existing address count as set, so
  // the address goes to the WEB row instead. An empty address writes nothing.
  const Case cases[] = {
      {kNull, a, a, "-"},    {"", a, a, "-"},
      {" ", a, " ", a},      {"https://old.jp/", a, "https://old.jp/", a},
      {kNull, "", "-", "-"},  // nothing configured: nothing to write
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.toStdString());
    restart();
    g().ProKubu = 3;
    configureWebPage(c.address);
    openLearn({}, {{2, "INI", "Webﾍﾟｰｼﾞ", c.value}, {2, "WEB", "Webﾍﾟｰｼﾞ", kNull}});
    m200Learn(call);
    EXPECT_EQ(rows(0), (QStringList{"2,INI,Webﾍﾟｰｼﾞ," + c.first, "2,WEB,Webﾍﾟｰｼﾞ," + c.second}));
  }
}

TEST_F(LearnTest, AFailedWriteIsLoggedWithTheLinkDatabaseAndEndsTheBranch) {
  openLearn(kSource, kTarget);
  // Makes the deletion of book 1 fail.
  reopenTargetReadOnly();
  m200Learn(call);
  EXPECT_NE(call.lngErr, 0);
  const QStringList records = log();
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records[0].startsWith("1|削除失敗|")) << records[0].toStdString();
  // This failure names the link database, not the installed file.
  EXPECT_TRUE(records[0].endsWith("|" + call.linkFile + "|T330|"));
  // The branch ends before the settings step, so the component is never asked.
  EXPECT_EQ(calls, QStringList());
}

TEST_F(LearnTest, AnUpdateFileWithoutBookTwoEmptiesBookOne) {
  // Source book 1 is not copied, so book 1 is left empty; book 2 stays as it was.
  openLearn({{1, "学習", "x", "x"}}, {{1, "学習", "old", "x"}, {2, "ABC", "other", "keep"}});
  m200Learn(call);
  EXPECT_EQ(rows(0), QStringList{"2,ABC,other,keep"});
}

}  // namespace
