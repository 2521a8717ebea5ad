// Existence tests, free space, update numbers of an archive, file operations by mode, the
// companion folder, the common data folder and making folders.

#include "common/files.h"
#include "common/state.h"

#include "lha/lha.h"
#include "support/db_fixture.h"
#include "support/vqm_test.h"
#include "text/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <functional>
#include <optional>

using namespace vqm;
using namespace vqmtest;

namespace {

// The whole style is compared, so an added or missing flag fails: kFailureBox is the box of a
// failed file operation, and kWarningBox is the box of an unexpected value or a failed folder
// lookup.
constexpr int kFailureBox = ui::vbOKOnly | ui::vbCritical | ui::vbMsgBoxHelpButton;
constexpr int kWarningBox = ui::vbOKOnly | ui::vbExclamation;

// Sets an environment variable for one test and puts it back afterwards.
class EnvGuard {
 public:
  // The old value and whether the variable was set are read before anything changes; a value of
  // std::nullopt unsets the variable for the test rather than setting it to an empty string.
  EnvGuard(const char* name, const std::optional<QString>& value)
      : name_(name),
        old_(qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()),
        wasSet_(qEnvironmentVariableIsSet(name)) {
    if (value) {
      qputenv(name, value->toUtf8());
    } else {
      qunsetenv(name);
    }
  }
  // Puts back the exact earlier state, unsetting a variable that was unset before, so one test's
  // setting never reaches the next test.
  ~EnvGuard() {
    if (wasSet_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  // Only the caller's pointer is kept, so the name must outlive the guard; the tests pass string
  // literals.
  const char* name_;
  QByteArray old_;
  bool wasSet_;
};

class Files : public VqmTest {
 protected:
  // A file under the program folder, with its folders.
  QString make(const QString& rel, const QByteArray& data = "data") {
    // Missing parent folders are made first, and an existing file is truncated, so writing the
    // same path twice leaves only the last data.
    const QString p = path(rel);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    return p;
  }
  QString folder(const QString& rel) {
    QDir().mkpath(path(rel));
    return path(rel);
  }
  // A missing or unreadable file reads as empty, which never equals the non-empty contents the
  // tests expect.
  static QByteArray contents(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// Each routine answers -1 for true and 0 for false, and names match in any case. filexist takes
// wildcards and skips hidden files, and a trailing "/" tests the folder's listing. fsofileexist
// takes a pattern as a literal name. An empty path answers 0 everywhere.
TEST_F(Files, ExistenceTestsAnswerMinusOneOrZero) {
  make("Data/Koji.mdb");
  make("Data/.hidden.txt");
  folder("Data/Sub");
  struct Case {
    const char* routine;
    std::function<int(const QString&)> test;
    QString path;
    int expected;
  };
  // Paths are made absolute under the program folder; the empty-path cases are written bare so
  // that the routines receive "" itself.
  const auto in = [this](const char* rel) { return path(rel); };
  const std::vector<Case> cases = {
      {"direxist", direxist, in("Data"), -1},
      {"direxist", direxist, in("DATA"), -1},  // names match in any case
      {"direxist", direxist, in("Data/Koji.mdb"), 0},
      {"direxist", direxist, in("Nowhere"), 0},
      {"direxist", direxist, "", 0},
      {"filexist", filexist, in("Data/Koji.mdb"), -1},
      {"filexist", filexist, in("data/KOJI.MDB"), -1},
      {"filexist", filexist, in("Data"), 0},
      {"filexist", filexist, in("Data/Sub"), 0},
      {"filexist", filexist, in("Data/*.mdb"), -1},
      {"filexist", filexist, in("Data/K?JI.*"), -1},
      {"filexist", filexist, in("Data/*.lzh"), 0},
      {"filexist", filexist, in("Data/*.txt"), 0},  // hidden files are not listed
      {"filexist", filexist, in("Data/"), -1},      // the folder's listing
      {"filexist", filexist, in("Nowhere/*.*"), 0},
      {"filexist", filexist, "", 0},
      {"fsofileexist", fsofileexist, in("data/koji.mdb"), -1},
      {"fsofileexist", fsofileexist, in("Data"), 0},
      {"fsofileexist", fsofileexist, in("Data/*.mdb"), 0},  // no wildcards here
      {"fsofolderexist", fsofolderexist, in("data/sub"), -1},
      {"fsofolderexist", fsofolderexist, in("Data/Koji.mdb"), 0},
  };
  for (const Case& c : cases) {
    // The routine's name and the path go into the failure message, so the failing row can be found
    // in the table.
    EXPECT_EQ(c.test(c.path), c.expected) << c.routine << " " << c.path.toStdString();
  }
}

TEST_F(Files, DiskFreeIsTheSpaceAvailableToTheUser) {
  // The reference is the space available to this user, which can be less than the free space on
  // the volume.
  const qint64 available = QStorageInfo(appPath()).bytesAvailable();
  ASSERT_GT(available, 0);
  // Others write to the same disk meanwhile: allow for that.
  constexpr qint64 kSlack = qint64(512) << 20;
  EXPECT_NEAR(diskfree(appPath()), available, kSlack);
  // A folder still to be made counts on the volume that will hold it.
  EXPECT_NEAR(diskfree(path("New/Deeper/backup.lzh")), available, kSlack);
  EXPECT_GT(diskfree("VQ.ini"), 0);  // a bare name: the working folder's volume
  // An empty path answers 0 rather than the working folder's volume.
  EXPECT_EQ(diskfree(""), 0);
}

// Each entry's data is its own name, so entries with different names never share contents.
class LzhInfo : public Files {
 protected:
  QString archiveOf(const QStringList& names) {
    const QString arc = path("arc.lzh");
    // Every name is added to the one archive arc.lzh in the order given; a case that builds
    // another archive must remove it first.
    for (const QString& n : names) lha::addFile(arc, make("in/" + n, n.toUtf8()));
    return arc;
  }
};

TEST_F(LzhInfo, ReadsTheLastNumberedTextEntryAndPassesOverOthers) {
  const QString arc = archiveOf({"00120014.txt", "Mainte.txt", "00130015.txt", "0013.mdb",
                                 "00990099.TXT", "ab.txt", "readme.txt.bak"});
  // The starting values 7 and 8 show that both outputs are overwritten on success.
  int first = 7, last = 8;
  ASSERT_TRUE(lzhinfo(arc, first, last));
  EXPECT_EQ(first, 13);
  EXPECT_EQ(last, 15);
}

// A stem of another shape still gives its first and last four characters: "0013-0015" yields 13
// and 15.
TEST_F(LzhInfo, FirstAndLastFourOfTheStem) {
  const QString arc = archiveOf({"0013-0015.txt"});
  int first = 0, last = 0;
  ASSERT_TRUE(lzhinfo(arc, first, last));
  EXPECT_EQ(first, 13);
  EXPECT_EQ(last, 15);
}

TEST_F(LzhInfo, FalseAndNumbersUnchangedWithoutANumberedTextEntry) {
  const std::vector<std::pair<const char*, std::function<QString()>>> cases = {
      {"differential archive",
       [this] {
         return archiveOf({"0013.mdb", "Mainte.txt"});
       }},
      {"capital extension", [this] { return archiveOf({"00130015.TXT"}); }},
      {"not an archive", [this] { return make("plain.lzh", QByteArray(200, 'x')); }},
      {"missing", [this] { return path("none.lzh"); }},
  };
  for (const auto& [what, build] : cases) {
    // Without this removal, the entries of earlier cases would be added to the next case's
    // archive.
    QFile::remove(path("arc.lzh"));
    int first = 7, last = 8;
    // Whatever the cause, including a file that is not an archive or no file at all, the answer is
    // false and both outputs keep 7 and 8.
    EXPECT_FALSE(lzhinfo(build(), first, last)) << what;
    EXPECT_EQ(first, 7) << what;
    EXPECT_EQ(last, 8) << what;
  }
}

TEST_F(Files, FileObjectModesAnswerAndFillTheirOutputs) {
  make("a/b.x.mdb");
  QString a = path("A/B.X.MDB"), b = "?";
  // "Path" rewrites both arguments with the names as on disk: A/B.X.MDB gives the folder .../a and
  // the name b.x.mdb.
  EXPECT_EQ(hvFileSystemObject("Path", a, b), 0);
  EXPECT_EQ(a, path("a"));  // as on disk, without a trailing "/"
  EXPECT_EQ(b, "b.x.mdb");

  a = path("a/B.x.mdb");
  // "Name" and "ParentFolder" write only the second argument, which is why a still holds the
  // caller's case afterwards.
  EXPECT_EQ(hvFileSystemObject("Name", a, b), 0);
  EXPECT_EQ(b, "b.x.mdb");
  EXPECT_EQ(hvFileSystemObject("ParentFolder", a, b), 0);
  EXPECT_EQ(b, path("a"));
  EXPECT_EQ(a, path("a/B.x.mdb"));  // an input only here

  // The exists modes answer -1 or 0 like the routines above, match in any case, and tell a file
  // from a folder.
  EXPECT_EQ(hvFileSystemObject("FileExists", path("A/b.x.mdb"), ""), -1);
  EXPECT_EQ(hvFileSystemObject("FileExists", path("a"), ""), 0);
  EXPECT_EQ(hvFileSystemObject("FolderExists", path("A"), ""), -1);
  EXPECT_EQ(hvFileSystemObject("FolderExists", path("a/b.x.mdb"), ""), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Files, UnknownModeWarnsAndAnswersZero) {
  // An unknown mode only warns; the warning names the mode, and the answer is 0.
  EXPECT_EQ(hvFileSystemObject("GetFile", path("x"), ""), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "予期しない select 文です。[vqmmodu] 37 (hvFileSystemObject) strmode = GetFile");
  EXPECT_EQ(boxes[0].style, kWarningBox);
  EXPECT_EQ(boxes[0].title, "確認");
}

TEST_F(Files, FailedOperationsBeepShowTheErrorAndAnswerItsNumber) {
  make("in/a.mdb", "source");
  make("out/a.mdb", "kept");
  folder("out/Sub");
  struct Case {
    const char* mode;
    QString a, b;
    int number;
    const char* text;
  };
  // Error numbers: 53 for a missing file, or a folder given as a file; 5 for an empty path; 76 for
  // a missing destination folder; 70 for a copy onto a folder; 58 when the target name exists in
  // any case.
  const std::vector<Case> cases = {
      {"Name", path("in/none.mdb"), "", 53, "ファイルが見つかりません。"},
      {"Path", "", "", 5, "プロシージャの呼び出し、または引数が不正です。"},
      {"ParentFolder", path("in"), "", 53, "ファイルが見つかりません。"},  // a folder
      {"CopyFile", path("in/none.mdb"), path("out/x.mdb"), 53, "ファイルが見つかりません。"},
      {"CopyFile", path("in/a.mdb"), path("nowhere/"), 76, "パスが見つかりません。"},
      {"CopyFile", path("in/a.mdb"), path("out/Sub"), 70, "書き込みできません。"},
      {"DeleteFile", path("in/*.zzz"), "", 53, "ファイルが見つかりません。"},
      {"MoveFile", path("in/a.mdb"), path("OUT/A.MDB"), 58, "既に同名のファイルが存在しています。"},
      {"CreateFolder", path("out/sub"), "", 58, "既に同名のファイルが存在しています。"},
      {"CreateFolder", path("no/such/x"), "", 76, "パスが見つかりません。"},
  };
  // The beep count is not cleared between cases, so it is expected to rise by exactly one per
  // failure.
  int expectedBeeps = 0;
  for (const Case& c : cases) {
    boxes.clear();
    QString a = c.a, b = c.b;
    EXPECT_EQ(hvFileSystemObject(c.mode, a, b), c.number) << c.mode << " " << c.a.toStdString();
    ASSERT_EQ(boxes.size(), 1u) << c.mode;
    EXPECT_TRUE(boxes[0].text.startsWith(c.text)) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].style, kFailureBox);
    EXPECT_EQ(boxes[0].title, "確認");
    EXPECT_EQ(beeps(), ++expectedBeeps);
    EXPECT_EQ(a, c.a);  // outputs untouched
    EXPECT_EQ(b, c.b);
  }
  // Neither the failed copy nor the failed move touched the files already on disk.
  EXPECT_EQ(contents(path("in/a.mdb")), "source");
  EXPECT_EQ(contents(path("out/a.mdb")), "kept");
}

TEST_F(Files, CopyReplacesWholeAndKeepsModeAndTime) {
  const QString src = make("in/VQ.EXE", "#!/bin/sh\nnew\n");
  QFile::setPermissions(src, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // A fixed past time lets the copy's modification time be compared exactly.
  const QDateTime stamp(QDate(2023, 4, 1), QTime(9, 30, 0));
  {
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
  }
  // The target already exists as Vq.exe, in another case and longer than the source. This catches
  // a copy that makes a second file beside it or keeps its old tail bytes.
  make("prog/Vq.exe", "old old old old");

  EXPECT_EQ(hvFileSystemObject("CopyFile", src, path("prog/VQ.EXE")), 0);
  // The existing file of that name in another case is the one replaced.
  EXPECT_FALSE(QFile::exists(path("prog/VQ.EXE")));
  EXPECT_EQ(contents(path("prog/Vq.exe")), "#!/bin/sh\nnew\n");
  const QFileInfo copy(path("prog/Vq.exe"));
  EXPECT_TRUE(copy.permissions().testFlag(QFile::ExeOwner));
  EXPECT_EQ(copy.lastModified(), stamp);
  EXPECT_EQ(QDir(path("prog")).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no leftovers
  EXPECT_TRUE(boxes.empty());
}

// Patterns match extensions in any case, so *.mdb picks 1.mdb and 2.MDB but not 3.txt; the
// destination "Copies" resolves to the existing folder copies.
TEST_F(Files, PatternsCopyMoveAndDeleteEveryMatch) {
  make("in/1.mdb", "1");
  make("in/2.MDB", "2");
  make("in/3.txt", "3");
  folder("copies");
  folder("moved");
  EXPECT_EQ(hvFileSystemObject("CopyFile", path("in/*.mdb"), path("Copies")), 0);
  EXPECT_EQ(QDir(path("copies")).entryList(QDir::Files), QStringList({"1.mdb", "2.MDB"}));

  // *.* moves every file, and a destination ending in "/" names the folder to move into.
  EXPECT_EQ(hvFileSystemObject("MoveFile", path("copies/*.*"), path("moved/")), 0);
  EXPECT_TRUE(QDir(path("copies")).isEmpty());
  EXPECT_EQ(contents(path("moved/2.MDB")), "2");

  QFile::setPermissions(path("in/1.mdb"), QFile::ReadOwner);  // read-only goes too
  EXPECT_EQ(hvFileSystemObject("DeleteFile", path("in/*.mdb"), ""), 0);
  EXPECT_EQ(QDir(path("in")).entryList(QDir::Files), QStringList({"3.txt"}));

  // Existing levels are matched in any case, so IN/new is made inside in.
  EXPECT_EQ(hvFileSystemObject("CreateFolder", path("IN/new"), ""), 0);
  EXPECT_TRUE(QFileInfo(path("in/new")).isDir());
  EXPECT_TRUE(boxes.empty());
}

// filesfolder answers the folder with "/", then the on-disk name cut at its first ".", then
// "files/". It also rewrites p to the folder and name to the cut name: a/B.x.mdb gives a/bfiles/,
// a/ and b.
TEST_F(Files, CompanionFolderOfADataFile) {
  make("a/b.x.mdb");
  QString p = path("a/B.x.mdb"), name = "kept";
  EXPECT_EQ(filesfolder(p, name), path("a/bfiles/"));
  EXPECT_EQ(p, path("a/"));
  EXPECT_EQ(name, "b");  // the name as on disk, cut at its first "."

  // For a missing file or an empty path, filesfolder answers "", leaves both arguments as given
  // and shows one failure box.
  for (const QString& missing : {path("a/none.mdb"), QString()}) {
    boxes.clear();
    p = missing;
    name = "kept";
    EXPECT_EQ(filesfolder(p, name), "");
    EXPECT_EQ(p, missing);
    EXPECT_EQ(name, "kept");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, kFailureBox);
  }
}

// With VQM_COMMON_APPDATA set, its value is answered without the trailing "/". Without it,
// XDG_DATA_HOME is answered as is.
TEST_F(Files, CommonApplicationDataFolder) {
  {
    EnvGuard common("VQM_COMMON_APPDATA", path("common/"));
    EXPECT_EQ(SHGetFolderPath(CSIDL_COMMON_APPDATA), path("common"));
  }
  {
    EnvGuard common("VQM_COMMON_APPDATA", std::nullopt);
    EnvGuard xdg("XDG_DATA_HOME", path("xdg"));
    EXPECT_EQ(SHGetFolderPath(CSIDL_COMMON_APPDATA), path("xdg"));
    EXPECT_FALSE(QFileInfo::exists(path("xdg")));  // looked up, not made
  }
  EXPECT_TRUE(boxes.empty());
  // Any id other than CSIDL_COMMON_APPDATA answers "" and shows a warning titled with the
  // function's name.
  EXPECT_EQ(SHGetFolderPath(26), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "フォルダパス取得に失敗しました。");
  EXPECT_EQ(boxes[0].style, kWarningBox);
  EXPECT_EQ(boxes[0].title, "SHGetFolderPath");
}

TEST_F(Files, CreateFullPathFolderMakesEveryMissingLevel) {
  // CreateFullPathFolder answers -1 when the folder is there at the end, including when it already
  // existed, and 0 for an empty path; neither case shows a box.
  EXPECT_EQ(CreateFullPathFolder(path("x/y/z")), -1);
  EXPECT_TRUE(QFileInfo(path("x/y/z")).isDir());
  // Existing levels are found in any case, so no second tree under X is made.
  EXPECT_EQ(CreateFullPathFolder(path("X/Y/Z/")), -1);  // there already, in another case
  EXPECT_FALSE(QFileInfo::exists(path("X")));
  // A new level goes inside the existing parent, whatever case the caller wrote.
  EXPECT_EQ(CreateFullPathFolder(path("X/Y/new/deeper")), -1);
  EXPECT_TRUE(QFileInfo(path("x/y/new/deeper")).isDir());
  EXPECT_EQ(CreateFullPathFolder(""), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Files, CreateFullPathFolderReportsALevelThatCannotBeMade) {
  make("x/file");
  // A file in the path's way gives two warnings: the first names that file and is titled
  // SHCreateDirectoryEx, and the second is the general failure titled CreateFullPathFolder. The
  // file is left as it was.
  EXPECT_EQ(CreateFullPathFolder(path("x/file/sub")), 0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].text.startsWith("パス名が無効です。"));
  EXPECT_TRUE(boxes[0].text.contains(path("x/file")));
  EXPECT_EQ(boxes[0].title, "SHCreateDirectoryEx");
  EXPECT_EQ(boxes[0].style, kWarningBox);
  EXPECT_EQ(boxes[1].text, "フォルダ作成に失敗しました。");
  EXPECT_EQ(boxes[1].title, "CreateFullPathFolder");
  EXPECT_EQ(boxes[1].style, kWarningBox);
  EXPECT_EQ(contents(path("x/file")), "data");

  // mkdirall reports the same failure by throwing text::RuntimeError instead of showing boxes, and
  // does nothing for an empty path.
  EXPECT_THROW(mkdirall(path("x/file/sub")), text::RuntimeError);
  EXPECT_NO_THROW(mkdirall(""));
}

}  // namespace
