#include "os/files.h"

#include "text/cp932.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "../text/qt_print.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

namespace {

TEST(TextFiles, FilesAreWrittenWholeAndReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"Mainte.txt"_qs);
  QString error;
  ASSERT_TRUE(os::writeCp932Lines(path, {u"[保守]"_qs, u"日付=2024/05/15"_qs}, &error));
  ASSERT_TRUE(os::appendCp932Lines(path, {u"ｶﾅ"_qs}, &error));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), text::toCp932(u"[保守]\r\n日付=2024/05/15\r\nｶﾅ\r\n"_qs));
  QStringList lines;
  ASSERT_TRUE(os::readCp932Lines(path, &lines, &error));
  EXPECT_EQ(lines, (QStringList{u"[保守]"_qs, u"日付=2024/05/15"_qs, u"ｶﾅ"_qs}));
}

TEST(TextFiles, FailuresSayWhichFile) {
  QTemporaryDir dir;
  QString error;
  const QString noFolder = dir.filePath(u"nofolder/VQ.ini"_qs);
  EXPECT_FALSE(os::writeCp932File(noFolder, u"x"_qs, &error));
  EXPECT_TRUE(error.contains(noFolder));
  QString now;
  EXPECT_FALSE(os::readCp932File(dir.filePath(u"missing.txt"_qs), &now, &error));
  EXPECT_TRUE(error.contains(u"missing.txt"_qs));
}

TEST(TextFiles, FailedWriteKeepsTheOldFile) {
  // A file-size limit makes the write fail as a full disk would, for root too.
  QTemporaryDir dir;
  const QString path = dir.filePath(u"VQ.ini"_qs);
  ASSERT_TRUE(os::writeCp932File(path, u"old\n"_qs));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  QString error;
  const bool written = os::writeCp932File(path, QString(4096, u'x'), &error);
  QString appendError;
  const bool appended = os::appendCp932Lines(path, {QString(4096, u'y')}, &appendError);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_TRUE(error.contains(path));
  EXPECT_FALSE(appended);  // a log line cut short is reported, not taken as written
  EXPECT_TRUE(appendError.contains(path));
  QString now;
  ASSERT_TRUE(os::readCp932File(path, &now));
  EXPECT_TRUE(now.startsWith(u"old\r\n"_qs));
  EXPECT_FALSE(now.contains(u'x'));
}

TEST(Files, CopiesOfAnySizeReplaceTheTargetWhole) {
  QTemporaryDir dir;
  const QString from = dir.filePath(u"big.mdb"_qs);
  const QString to = dir.filePath(u"target.mdb"_qs);
  QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  ASSERT_TRUE(os::writeFileAtomic(from, bytes).ok());
  ASSERT_TRUE(os::writeFileAtomic(to, "old").ok());
  ASSERT_TRUE(os::copyFileAtomic(from, to).ok());
  QByteArray copied;
  ASSERT_TRUE(os::readWholeFile(to, &copied).ok());
  EXPECT_EQ(copied, bytes);
  EXPECT_FALSE(os::copyFileAtomic(dir.filePath(u"missing"_qs), to).ok());
  ASSERT_TRUE(os::readWholeFile(to, &copied).ok());
  EXPECT_EQ(copied, bytes);  // a failed copy leaves the target as it was
}

// A copy of a data file keeps its contents from whom the file keeps them, whatever the umask,
// also where it replaces a file that others could read; a shared file's copy stays shared.
TEST(Files, ACopyGivesNoOneAccessThatItsFileKeepsFromThem) {
  const mode_t mask = ::umask(022);
  QTemporaryDir dir;
  for (const mode_t mode : {0600, 0640, 0644}) {
    for (const bool replaces : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (replaces ? " replacing" : " new"));
      const QString from = dir.filePath(u"data.mdb"_qs);
      const QString to = dir.filePath(u"copy.mdb"_qs);
      QFile::remove(to);
      ASSERT_TRUE(os::writeFileAtomic(from, "data").ok());
      ASSERT_EQ(::chmod(QFile::encodeName(from).constData(), mode), 0);
      if (replaces) {
        ASSERT_TRUE(os::writeFileAtomic(to, "old").ok());
      }
      ASSERT_TRUE(os::copyFileAtomic(from, to).ok());
      struct stat st {};
      ASSERT_EQ(::stat(QFile::encodeName(to).constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
    }
  }
  ::umask(mask);
}

// Backups recorded before keep the hex digest Qt gave them: both must agree on any size,
// across the reading blocks too.
TEST(Files, Sha256IsTheDigestOfTheWholeFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"archive.lzh"_qs);
  for (const qsizetype size : {0, 3, (1 << 20) - 1, 1 << 20, 3 * (1 << 20) + 17}) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + i / 4096);
    ASSERT_TRUE(os::writeFileAtomic(path, bytes).ok());
    EXPECT_EQ(os::sha256Hex(path),
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
        << size;
  }
  ASSERT_TRUE(os::writeFileAtomic(path, "abc").ok());
  EXPECT_EQ(os::sha256Hex(path),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(os::sha256Hex(dir.filePath(u"missing.lzh"_qs)).isEmpty());
  EXPECT_TRUE(os::sha256Hex(dir.path()).isEmpty());  // a folder is not read as a file
}

}  // namespace
