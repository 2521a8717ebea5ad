// The probes the checks and the restore run on a file before they rely on it.

#include "safety/probes.h"

#include "common/state.h"
#include "support/vqm_test.h"

#include "lha/lha.h"

#include <QFile>

namespace {

using vqm::g;
using vqmtest::VqmTest;

// The box style expected for a failed check: the critical icon with a help button.
constexpr int kErrorBox = ui::vbCritical | ui::vbMsgBoxHelpButton;

class ProbeTest : public VqmTest {
 protected:
  // The archive holds 0013.mdb and then Mainte.txt. KeepOpenLeavesTheArchiveOpenForTheCaller
  // relies on this order when it finds the first entry and then the next.
  void SetUp() override {
    VqmTest::SetUp();
    writeFile("0013.mdb", "not really a database");
    writeFile("Mainte.txt", "text");
    archive = path("0013.lzh");
    lha::addFile(archive, path("0013.mdb"));
    lha::addFile(archive, path("Mainte.txt"));
  }

  void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QString archive;
  uint32_t handle = 0;
  lha::Entry entry;
  // -99 matches no expected code, so a probe that left code untouched would fail the checks.
  int code = -99;
};

TEST_F(ProbeTest, ArchiveChecksGiveTheirCodesAndTexts) {
  struct Case {
    QString file;
    QString pattern;
    int code;
    QString text;  // what the message gains
  };
  const QString mdb = path("0013.mdb");
  const std::vector<Case> cases = {
      {archive, "*.mdb", 0, ""},
      {archive, "Mainte.txt", 0, ""},
      {mdb, "*.*", vqm::kLzhNotArchive, "ﾌｧｲﾙ[" + mdb + "]は圧縮ﾌｧｲﾙではありません。\r"},
      {archive, "VqBack.Txt", vqm::kLzhNoEntry,
       "LHa圧縮ﾌｧｲﾙ[" + archive + "]の中にﾌｧｲﾙ[VqBack.Txt]は格納されていません。\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.toStdString());
    // The message starts with "前" so the check shows the probe appends its text, each ending in
    // "\r", rather than replacing it.
    QString message = "前";
    vqm::M000LzhChk(false, c.file, c.pattern, handle, entry, code, false, message);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(message, "前" + c.text);
  }
  EXPECT_TRUE(boxes.empty());  // show 0 never shows a box

  QString message;
  // With show set, exactly one box appears whose text is the whole message, and there is one beep.
  vqm::M000LzhChk(false, mdb, "*.*", handle, entry, code, true, message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, message);
  EXPECT_EQ(boxes[0].style, kErrorBox);
  EXPECT_EQ(boxes[0].title, "確認[VQM]");
  EXPECT_EQ(beeps(), 1);
}

TEST_F(ProbeTest, KeepOpenLeavesTheArchiveOpenForTheCaller) {
  QString message;
  // With keep-open and a match, the handle stays open and entry holds the first match. The caller
  // can go on with UnlhaFindNext and must close the handle itself; a close returns 0.
  vqm::M000LzhChk(true, archive, "*.*", handle, entry, code, false, message);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(entry.fileName(), "0013.mdb");
  EXPECT_EQ(g().unlha.UnlhaFindNext(handle, entry), 0);
  EXPECT_EQ(entry.fileName(), "Mainte.txt");
  EXPECT_EQ(g().unlha.UnlhaCloseArchive(handle), 0);

  // Not found with keep-open: code 3 and still open.
  vqm::M000LzhChk(true, archive, "*.xls", handle, entry, code, false, message);
  EXPECT_EQ(code, vqm::kLzhNoEntry);
  EXPECT_EQ(g().unlha.UnlhaCloseArchive(handle), 0);

  // Without keep-open the archive is closed even when the entry is missing.
  vqm::M000LzhChk(false, archive, "*.xls", handle, entry, code, false, message);
  // A nonzero result here shows the handle was already closed by the probe.
  EXPECT_NE(g().unlha.UnlhaCloseArchive(handle), 0);
}

TEST_F(ProbeTest, SizeAndDateOfAMissingFileReplaceTheMessage) {
  qint64 size = 7;
  QString message = "集めたもの";
  // The name is upper-case while the file was written as 0013.mdb. 21 is the byte length of "not
  // really a database".
  vqm::M000FilSize(path("0013.MDB"), size, code, false, message);  // found whatever its case
  EXPECT_EQ(code, 0);
  EXPECT_EQ(size, 21);
  EXPECT_EQ(message, "集めたもの");

  // A missing file gives code 53 and leaves size alone. Its text replaces what the message held:
  // the collected "集めたもの" is gone.
  vqm::M000FilSize(path("missing.mdb"), size, code, true, message);
  EXPECT_EQ(code, 53);
  EXPECT_EQ(size, 21);  // unchanged
  EXPECT_TRUE(message.startsWith("ファイルが見つかりません。"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, message);

  QDateTime date;
  code = 0;
  message.clear();
  vqm::M000FilDate(path("Mainte.txt"), date, code, false, message);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(date.isValid());
  vqm::M000FilDate(path("missing.txt"), date, code, false, message);
  EXPECT_EQ(code, 53);
}

}  // namespace
