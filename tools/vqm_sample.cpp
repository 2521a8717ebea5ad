// vqm-sample [--edition N] DIR
//                       builds a sample installation of edition N (ProKubu; default 0) under
//                       DIR and lists what it made
// vqm-sample --log DIR  prints the maintenance-log records of the installation under DIR
// vqm-sample --dump DIR  prints what the data files of the installation under DIR hold, a row
//                       a line (sample/datadump.h)
// vqm-sample --changes BEFORE AFTER
//                       prints what changed between two such dumps, a line a table
// vqm-sample --chain DIR OPERATION
//                       prepares a chained step of the operation as the suite's main program
//                       does: takes the lock row "Maintenance" and records the job in "Renzoku"
// vqm-sample --versionup DIR
//                       what the stand-in of the version-up program VQV.EXE runs: reports the
//                       version-up finished ("Mainte.verflg" = 1) unless DIR/versionup.fail
//                       is there; exit code 1 then

#include "sample/datadump.h"
#include "sample/installation.h"
#include "sample/maintelog.h"

#include "lha/lha.h"
#include "text/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <stdexcept>

namespace {

int usage() {
  QTextStream(stderr) << "使い方: vqm-sample [--edition N] DIR | vqm-sample --log DIR | "
                         "vqm-sample --dump DIR | vqm-sample --changes BEFORE AFTER | "
                         "vqm-sample --chain DIR OPERATION | "
                         "vqm-sample --versionup DIR\n";
  return 2;
}

// The folders and files below dir as an indented tree, files with their sizes.
void listTree(QTextStream& out, const QString& dir, int depth) {
  const QFileInfoList entries = QDir(dir).entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
  const QString indent(2 * depth, QLatin1Char(' '));
  for (const QFileInfo& e : entries) {
    if (e.isDir()) {
      out << indent << e.fileName() << "/\n";
      listTree(out, e.filePath(), depth + 1);
    } else {
      out << indent << e.fileName() << "  (" << e.size() << ")\n";
    }
  }
}

int build(const QString& dir, int edition) {
  const sample::Layout layout = sample::buildInstallation(dir, sample::randomPasswords(), edition);
  QTextStream out(stdout);
  out << "サンプル環境を作りました: " << layout.dir << " (エディション " << edition << ")\n\n";
  out << "プログラムフォルダ      " << layout.appPath << "\n";
  out << "データフォルダ          " << layout.dataDir << "\n";
  out << "メンテナンス元フォルダ  " << layout.menteDir << "\n\n";
  listTree(out, layout.dir, 1);
  out << "\nVQM はこの環境で動かします (" << layout.envFile << "):\n";
  for (const auto& [name, value] : sample::environment(layout)) {
    out << "  export " << name << '=' << sample::shellQuoted(value) << '\n';
  }
  return 0;
}

int printLog(const QString& dir) {
  QTextStream out(stdout);
  const QStringList lines = sample::maintenanceLog(sample::Layout(dir));
  if (lines.isEmpty()) out << "(メンテナンスログの記録はありません)\n";
  for (const QString& line : lines) out << line << '\n';
  return 0;
}

int printDump(const QString& dir) {
  QTextStream out(stdout);
  for (const QString& line : sample::dataDump(sample::Layout(dir))) out << line << '\n';
  return 0;
}

QStringList linesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(path.toStdString() + ": cannot be read");
  }
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int printChanges(const QString& before, const QString& after) {
  QTextStream out(stdout);
  const QStringList changes = sample::dataChanges(linesOf(before), linesOf(after));
  if (changes.isEmpty()) out << "(データの変化はありません)\n";
  for (const QString& line : changes) out << line << '\n';
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  try {
    if (args.size() == 1 && !args[0].startsWith(QLatin1Char('-'))) return build(args[0], 0);
    if (args.size() == 3 && args[0] == QLatin1String("--edition")) {
      bool number = false;
      const int edition = args[1].toInt(&number);
      if (!number || edition < 0 || edition > 19) return usage();
      return build(args[2], edition);
    }
    if (args.size() == 2 && args[0] == QLatin1String("--log")) return printLog(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("--dump")) return printDump(args[1]);
    if (args.size() == 3 && args[0] == QLatin1String("--changes")) {
      return printChanges(args[1], args[2]);
    }
    if (args.size() == 2 && args[0] == QLatin1String("--versionup")) {
      return sample::answerVersionUp(sample::Layout(args[1])) ? 0 : 1;
    }
    if (args.size() == 3 && args[0] == QLatin1String("--chain")) {
      bool number = false;
      const int operation = args[2].toInt(&number);
      if (!number || (operation != 0 && operation != 1 && operation != 2 && operation != 6)) {
        return usage();
      }
      sample::prepareChainedStep(sample::Layout(args[1]), operation);
      return 0;
    }
    return usage();
  } catch (const text::RuntimeError& e) {
    QTextStream(stderr) << "vqm-sample: " << e.description() << " (" << e.number() << ")\n";
  } catch (const lha::Error& e) {
    QTextStream(stderr) << "vqm-sample: " << e.message() << '\n';
  } catch (const std::exception& e) {
    QTextStream(stderr) << "vqm-sample: " << QString::fromUtf8(e.what()) << '\n';
  }
  return 1;
}
