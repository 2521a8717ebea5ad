// The database-files check. A database and its journal go together (src/platform/os/dbfiles.h):
// in src/, a file is removed, renamed, copied, linked, trashed or extracted at a name only
// through os/dbfiles and the file helpers that call it. Any other call of a primitive that does
// so stands in the list of allowed calls, by its file and its text, under the reason why it
// needs no journal's care. Each entry allows one call: a call the list does not name fails the
// check (a second call of the same text in the same file too), and so does an entry that names
// no call (a call that went keeps no allowance) or stands under no reason.
//
// The primitives, in the code (comments, string and character literals aside):
//   - the C library's and the system's remove, unlink, unlinkat, rename, renameat, renameat2,
//     link, linkat, symlink, symlinkat and the tool's os::moveToTrash, called by name (f(,
//     ::f(, std::f(, os::f(; a name after a type declares a function and is passed over);
//   - std::filesystem's remove, remove_all, rename, copy, copy_file, create_hard_link,
//     create_symlink;
//   - Qt's QFile::remove, rename, copy, link, moveToTrash; these and QDir's remove, rename and
//     removeRecursively called on a QFile or QDir that the file or its header declares, or on
//     one made in place (QFile(p).remove()); any remove(), moveToTrash() or removeRecursively()
//     without arguments and any rename(, whatever their object; QSaveFile, whose commit renames;
//   - lha::Unpacker's unpack(, which writes at the very name it is given.
// os/dbfiles.cpp itself is not checked.
//
// Usage: dbfiles_check ROOT ALLOWED. The list has groups of lines parted by blank lines: the
// reason, as "#" lines, then the entries, each "path: text of the call" (the path from ROOT, the
// text a part of the line where the call stands).

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

struct Allowance {
  QString file;
  QString text;
  int line = 0;  // in the list
  bool used = false;
};

QTextStream out(stdout);

// The entries of the list; false, after saying why, when it is not of the list's form.
bool readAllowed(const QString& path, std::vector<Allowance>& allowed) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    out << path << ": cannot be read\n";
    return false;
  }
  bool reasoned = false;
  bool ok = true;
  int number = 0;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    ++number;
    if (line.isEmpty()) {
      reasoned = false;
    } else if (line.startsWith(u'#')) {
      reasoned = true;
    } else if (const qsizetype colon = line.indexOf(QLatin1String(": ")); colon < 0 || !reasoned) {
      out << path << ':' << number << ": " << line
          << (colon < 0 ? " -- not \"path: text\"" : " -- stands under no reason") << '\n';
      ok = false;
    } else {
      allowed.push_back({line.left(colon), line.mid(colon + 2).trimmed(), number, false});
    }
  }
  return ok;
}

// The code of a line: literals emptied, comments taken out. `inComment` carries a block
// comment from line to line.
QString codeOf(const QString& line, bool& inComment) {
  QString code;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    const QChar next = i + 1 < line.size() ? line[i + 1] : QChar();
    if (inComment) {
      if (c == u'*' && next == u'/') {
        inComment = false;
        ++i;
      }
    } else if (c == u'/' && next == u'/') {
      break;
    } else if (c == u'/' && next == u'*') {
      inComment = true;
      ++i;
    } else if (c == u'"' || c == u'\'') {
      code += c;
      for (++i; i < line.size() && line[i] != c; ++i) {
        if (line[i] == u'\\') ++i;
      }
      code += c;
    } else {
      code += c;
    }
  }
  return code;
}

const QRegularExpression kPrimitives[] = {
    QRegularExpression(
        QStringLiteral(R"((?<![\w.>:])(?:(?:std|os)::|::)?(?:remove|unlink|)"
                       R"(unlinkat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|)"
                       R"(moveToTrash)\s*\()")),
    QRegularExpression(QStringLiteral(R"(\bfilesystem::(?:remove|remove_all|rename|copy|)"
                                      R"(copy_file|create_hard_link|create_symlink)\s*\()")),
    QRegularExpression(QStringLiteral(R"(\bQFile::(?:remove|rename|copy|link|moveToTrash)\s*\()")),
    QRegularExpression(QStringLiteral(R"(\b(?:QFile|QDir)\s*\((?:[^()]|\([^()]*\))*\)\s*\.)"
                                      R"((?:remove|rename|copy|link|moveToTrash|)"
                                      R"(removeRecursively)\s*\()")),
    QRegularExpression(
        QStringLiteral(R"((?:\.|->)(?:remove|moveToTrash|removeRecursively)\s*\(\s*\))")),
    QRegularExpression(QStringLiteral(R"((?:\.|->)(?:rename|unpack)\s*\()")),
    QRegularExpression(QStringLiteral(R"(\bQSaveFile\b)")),
};

const QRegularExpression kDeclared(
    QStringLiteral(R"(\b(?:QFile|QDir)\b\s*[&*]?\s+(\w+)\s*[({=;,)\[])"));

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The calls on the QFile and QDir objects that the file or its header (or source) declares.
QRegularExpression declaredObjectCalls(const QString& path) {
  const QFileInfo info(path);
  const QString stem = info.path() + u'/' + info.completeBaseName();
  QStringList names;
  for (const QString& file : {path, stem + QStringLiteral(".h"), stem + QStringLiteral(".cpp")}) {
    auto it = kDeclared.globalMatch(readAll(file));
    while (it.hasNext()) {
      const QString name = it.next().captured(1);
      if (!names.contains(name)) names << name;
    }
  }
  if (names.isEmpty()) return QRegularExpression();
  return QRegularExpression(QStringLiteral(R"((?<![\w.>])(?:%1)\s*(?:\.|->)(?:remove|rename|)"
                                           R"(copy|link|moveToTrash|removeRecursively)\s*\()")
                                .arg(names.join(u'|')));
}

// A name after a type ("bool remove(") declares a function of that name; after a keyword
// ("return remove(") it is called.
const QRegularExpression kAfterAType(QStringLiteral(R"((\w+)\s*[&*]?\s*$)"));
const QStringList kKeywords = {QStringLiteral("return"), QStringLiteral("else"),
                               QStringLiteral("do"), QStringLiteral("throw"),
                               QStringLiteral("co_return")};

bool declaration(const QString& code, qsizetype at) {
  const QRegularExpressionMatch before = kAfterAType.match(code.left(at));
  return before.hasMatch() && !kKeywords.contains(before.captured(1));
}

bool callsAtAName(const QString& code, const QRegularExpression& declared) {
  for (const QRegularExpression& p : kPrimitives) {
    auto it = p.globalMatch(code);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      if (&p != &kPrimitives[0] || !declaration(code, m.capturedStart())) return true;
    }
  }
  return !declared.pattern().isEmpty() && declared.match(code).hasMatch();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dbfiles_check ROOT ALLOWED\n");
    return 2;
  }
  const QString root = QFile::decodeName(argv[1]);
  const QString list = QFile::decodeName(argv[2]);
  std::vector<Allowance> allowed;
  bool ok = readAllowed(list, allowed);

  QStringList sources;
  QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) sources << it.next();
  sources.sort();
  int calls = 0;
  for (const QString& path : sources) {
    const QString file = path.mid(root.size() + 1);
    if (file == QLatin1String("src/platform/os/dbfiles.cpp")) continue;
    const QRegularExpression declared = declaredObjectCalls(path);
    const QStringList lines = readAll(path).split(u'\n');
    bool inComment = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
      if (!callsAtAName(codeOf(lines[n], inComment), declared)) continue;
      ++calls;
      // Each entry allows one call; of those that fit, the one that says the most.
      Allowance* allowing = nullptr;
      for (Allowance& a : allowed) {
        if (a.used || a.file != file || !lines[n].contains(a.text)) continue;
        if (!allowing || a.text.size() > allowing->text.size()) allowing = &a;
      }
      if (allowing) {
        allowing->used = true;
      } else {
        out << file << ':' << n + 1 << ": " << lines[n].trimmed()
            << " -- a call at a name that goes around os/dbfiles\n";
        ok = false;
      }
    }
  }
  for (const Allowance& a : allowed) {
    if (a.used) continue;
    out << list << ':' << a.line << ": " << a.file << ": " << a.text << " -- allows no call\n";
    ok = false;
  }
  if (ok) out << "dbfiles: " << calls << " calls at a name, each one the list allows\n";
  return ok ? 0 : 1;
}
