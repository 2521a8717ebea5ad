#include "text/cp932.h"

#include <QFile>

#include <iconv.h>
#include <cerrno>
#include <cstring>

namespace text {
namespace {

// One iconv conversion descriptor, closed when it goes out of scope.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (valid()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Back to the initial shift state, as a new descriptor starts.
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  // Converts as much as it can; returns 0 or the errno that stopped it.
  int convert(const char** in, size_t* inLeft, char** out, size_t* outLeft) {
    const size_t r = iconv(cd_, const_cast<char**>(in), inLeft, out, outLeft);
    return r == static_cast<size_t>(-1) ? errno : 0;
  }

 private:
  iconv_t cd_;
};

// The glibc CP932 table is always present; a missing one means a broken installation.
[[noreturn]] void missingCodec() { qFatal("iconv has no CP932 conversion"); }

char16_t roundTripForm(char16_t c) {
  switch (c) {
    case 0x301C:
      return 0xFF5E;  // wave dash -> fullwidth tilde
    case 0x2016:
      return 0x2225;  // double vertical line -> parallel to
    case 0x2212:
      return 0xFF0D;  // minus sign -> fullwidth hyphen-minus
    case 0x00A2:
      return 0xFFE0;  // cent
    case 0x00A3:
      return 0xFFE1;  // pound
    case 0x00AC:
      return 0xFFE2;  // not sign
    case 0x00A6:
      return 0xFFE4;  // broken bar
    case 0x2014:
      return 0x2015;  // em dash -> horizontal bar
    default:
      return c;
  }
}

// UTF-16 units taken by the character at the start of p (n units left).
size_t unitsOfCharAt(const char16_t* p, size_t n) {
  return (n >= 2 && QChar::isHighSurrogate(p[0]) && QChar::isLowSurrogate(p[1])) ? 2 : 1;
}

}  // namespace

QChar cp932Form(QChar c) {
  switch (c.unicode()) {
    case 0x00A5:
      return u'\\';  // yen sign
    case 0x203E:
      return u'~';  // overline
    default:
      return QChar(roundTripForm(c.unicode()));
  }
}

QString cp932Forms(const QString& s) {
  QString r = s;
  for (QChar& c : r) c = cp932Form(c);
  return r;
}

QChar storedNameFold(QChar c) {
  c = cp932Form(c);
  return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
}

QString storedNameFolds(const QString& s) {
  QString r = s;
  for (QChar& c : r) c = storedNameFold(c);
  return r;
}

QByteArray toCp932(const QString& s, bool* ok) {
  if (ok) *ok = true;
  // One descriptor a thread: opening and closing one costs more than converting a name.
  thread_local Iconv cd("CP932", "UTF-16LE");
  if (!cd.valid()) missingCodec();
  cd.reset();
  const QString src = cp932Forms(s);
  const char* in = reinterpret_cast<const char*>(src.utf16());
  size_t inLeft = static_cast<size_t>(src.size()) * 2;
  QByteArray out(src.size() * 2 + 8, Qt::Uninitialized);  // at most 2 bytes per unit
  char* o = out.data();
  size_t outLeft = static_cast<size_t>(out.size());
  while (inLeft > 0) {
    const int err = cd.convert(&in, &inLeft, &o, &outLeft);
    if (err == 0) break;
    if (err == E2BIG) {  // cannot happen with the size above; grow anyway
      const qsizetype used = o - out.data();
      out.resize(out.size() * 2);
      o = out.data() + used;
      outLeft = static_cast<size_t>(out.size() - used);
      continue;
    }
    // EILSEQ, or EINVAL for a lone high surrogate at the end: no CP932 form.
    if (ok) *ok = false;
    const size_t units = unitsOfCharAt(reinterpret_cast<const char16_t*>(in), inLeft / 2);
    in += units * 2;
    inLeft -= units * 2;
    if (outLeft == 0) {
      const qsizetype used = o - out.data();
      out.resize(out.size() + 8);
      o = out.data() + used;
      outLeft = static_cast<size_t>(out.size() - used);
    }
    *o++ = '?';
    --outLeft;
  }
  out.truncate(o - out.data());
  return out;
}

QString fromCp932(const QByteArray& b) {
  thread_local Iconv cd("UTF-16LE", "CP932");
  if (!cd.valid()) missingCodec();
  cd.reset();
  QString out(b.size() + 1, Qt::Uninitialized);  // at most one unit per byte
  const char* in = b.constData();
  size_t inLeft = static_cast<size_t>(b.size());
  char* o = reinterpret_cast<char*>(out.data());
  size_t outLeft = static_cast<size_t>(out.size()) * 2;
  while (inLeft > 0) {
    const int err = cd.convert(&in, &inLeft, &o, &outLeft);
    if (err == 0) break;
    if (err == E2BIG || outLeft < 2) {
      const qsizetype used = (o - reinterpret_cast<char*>(out.data())) / 2;
      out.resize(out.size() * 2);
      o = reinterpret_cast<char*>(out.data() + used);
      outLeft = static_cast<size_t>(out.size() - used) * 2;
      if (err == E2BIG) continue;
    }
    // An undefined byte or a lead byte cut off at the end: one replacement, go on with the
    // next byte so that the ASCII after a stray byte survives.
    const char16_t replacement = 0xFFFD;
    std::memcpy(o, &replacement, 2);
    o += 2;
    outLeft -= 2;
    ++in;
    --inLeft;
  }
  out.truncate((o - reinterpret_cast<char*>(out.data())) / 2);
  return out;
}

QByteArray toCp932Lines(const QString& text, bool* ok) {
  QString crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\r') {
      crlf += QStringLiteral("\r\n");
      if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    } else if (c == u'\n') {
      crlf += QStringLiteral("\r\n");
    } else {
      crlf += c;
    }
  }
  return toCp932(crlf, ok);
}

QByteArray toCp932Lines(const QStringList& lines, bool* ok) {
  QString all;
  for (const QString& line : lines) all += line + QStringLiteral("\r\n");
  return toCp932(all, ok);
}

QStringList fromCp932Lines(const QByteArray& b) {
  const QString s = fromCp932(b);
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c != u'\r' && c != u'\n') continue;
    lines << s.mid(start, i - start);
    if (c == u'\r' && i + 1 < s.size() && s.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  if (start < s.size()) lines << s.mid(start);
  return lines;
}

}  // namespace text
