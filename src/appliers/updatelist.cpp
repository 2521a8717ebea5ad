#include "appliers/updatelist.h"

#include "appliers/nullable.h"

#include "common/forms.h"

#include "os/files.h"
#include "os/paths.h"
#include "text/convert.h"
#include "text/cp932.h"
#include "text/dayserial.h"
#include "text/escape.h"

namespace vqm {

namespace {

const QChar kQuote = QLatin1Char('"');

void check(const os::FileResult& r, const QString& path) {
  switch (r.failure) {
    case os::FileFailure::None:
      return;
    case os::FileFailure::Open:
      text::raiseFileError(text::kErrFileAccess, path);
    case os::FileFailure::DiskFull:
      text::raiseFileError(text::kErrDiskFull, path);
    case os::FileFailure::Write:
      text::raiseFileError(text::kErrDeviceIo, path);
  }
}

// True when CP932 gives every character of text back as it was.
bool roundTrips(const QString& text) {
  bool ok = true;
  text::toCp932(text, &ok);
  return ok && text::cp932Forms(text) == text;
}

// A quoted line with the characters that CP932 would not give back written as "\u" and four
// hex digits (one per UTF-16 unit); backslashes are escaped already, so "\u" is always ours.
QString withUnitEscapes(const QString& line) {
  QString out;
  for (const QChar c : line) {
    if (roundTrips(QString(c))) {
      out += c;
    } else {
      out += QStringLiteral("\\u") +
             QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0'));
    }
  }
  return out;
}

// The "\u" escapes read back; every other escape is left for text::unescapeLine.
QString withoutUnitEscapes(QStringView raw) {
  QString out;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw.at(i) != QLatin1Char('\\') || i + 1 == raw.size()) {
      out += raw.at(i);
      continue;
    }
    bool hex = false;
    const ushort unit =
        raw.at(i + 1) == QLatin1Char('u') ? raw.mid(i + 2, 4).toUShort(&hex, 16) : 0;
    if (hex && i + 6 <= raw.size()) {
      out += QChar(unit);
      i += 5;
    } else {
      out += raw.mid(i, 2);
      ++i;
    }
  }
  return out;
}

}  // namespace

QString updateListPath(const QString& workFolder) {
  QString folder = workFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return os::resolvePath(folder + QStringLiteral("UpDate.Txt"));
}

QString quoteItem(const QString& text) {
  QString out(kQuote);
  for (const QChar c : text) {
    if (c == kQuote) {
      out += QLatin1String("\\\"");
    } else {
      text::escapeChar(out, c);
    }
  }
  return out + kQuote;
}

QString unquoteItem(const QString& line) {
  if (line.size() < 2 || !line.startsWith(kQuote) || !line.endsWith(kQuote)) return line;
  const std::optional<QString> plain = text::unescapeLine(
      withoutUnitEscapes(QStringView(line).mid(1, line.size() - 2)), u"\"", true);
  return plain ? *plain : line;
}

QStringList readUpdateList(const QString& path) {
  QByteArray bytes;
  check(os::readWholeFile(path, &bytes), path);
  QStringList items = text::fromCp932Lines(bytes);
  for (QString& item : items) item = unquoteItem(item);
  return items;
}

void appendUpdateList(const QString& path, const QStringList& items) {
  QByteArray bytes;
  if (os::exists(path)) check(os::readWholeFile(path, &bytes), path);
  QStringList lines;
  lines.reserve(items.size());
  for (const QString& item : items) lines << quoteItem(item);
  // One test of the whole; the lines are looked at one by one only when it fails.
  if (!roundTrips(lines.join(QString()))) {
    for (QString& line : lines) {
      if (!roundTrips(line)) line = withUnitEscapes(line);
    }
  }
  bytes += text::toCp932Lines(lines);
  check(os::writeFileAtomic(path, bytes), path);
}

QString listDate(const QVariant& value) {
  const std::optional<double> serial = daySerialOf(value);
  return serial ? text::fromDaySerial(*serial).toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

qsizetype findBlock(const QStringList& items, const QString& name) {
  const qsizetype at = items.indexOf(name);
  return at < 0 ? -1 : at + 1;
}

void readBlock(const QStringList& items, qsizetype from, int caseNo,
               const std::function<void(const ListedRow&)>& onRow,
               const std::function<void(const text::RuntimeError&)>& onError) {
  ListedRow row;
  bool usable = true;
  for (qsizetype i = from; i < items.size(); ++i) {
    const QString& line = items.at(i);
    const QString head = line.left(4);
    const QStringView rest = QStringView(line).mid(4);
    try {
      if (head == QLatin1String("Key1")) {
        usable = true;
        row.l000 = text::clng(rest);
      } else if (head == QLatin1String("Key2")) {
        row.code = rest.toString();
      } else if (head == QLatin1String("Key3")) {
        row.a004 = rest.toString();
      } else if (head == QLatin1String("Key4")) {
        row.start = text::cdate(rest);
      } else if (head == QLatin1String("Key5")) {
        row.end = text::cdate(rest);
      } else if (head == QLatin1String("List")) {
        row.list = rest.toString();
        if (usable) onRow(row);
        usable = true;
      } else if (head == QLatin1String("End ")) {
        return;
      } else {
        msgwarnSelect(QStringLiteral("vqmsabn"), caseNo, QStringLiteral("make10"),
                      QStringLiteral("left$(txt, 4)"), head);
      }
    } catch (const text::RuntimeError& e) {
      // A key that does not convert would leave the last row's value standing: the row it
      // belongs to is passed over.
      usable = false;
      onError(e);
    }
  }
}

}  // namespace vqm
