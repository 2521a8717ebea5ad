#include "text/width.h"

#include <array>

namespace text {
namespace {

// Full-width forms of U+FF61 to U+FF9F, in code order.
constexpr std::array<char16_t, 63> kWideKana = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

constexpr char16_t kHalfFirst = 0xFF61;
constexpr char16_t kHalfVoiced = 0xFF9E;      // ﾞ
constexpr char16_t kHalfSemiVoiced = 0xFF9F;  // ﾟ

bool isHalfKana(char16_t c) { return c >= kHalfFirst && c <= kHalfSemiVoiced; }

// カ..ト (not the small ッ) and ハ..ホ take the voiced mark (the composed kana is the next
// code point), ウ becomes ヴ; ハ..ホ also take the semi-voiced mark (two code points on).
bool takesVoiced(char16_t full) {
  return (full >= 0x30AB && full <= 0x30C8 && full != 0x30C3) ||
         (full >= 0x30CF && full <= 0x30DB) || full == 0x30A6;
}
bool takesSemiVoiced(char16_t full) { return full >= 0x30CF && full <= 0x30DB; }

char16_t voiced(char16_t full) { return full == 0x30A6 ? 0x30F4 : full + 1; }

char16_t wideOther(char16_t c) {
  if (c == u' ') return 0x3000;
  if (c >= 0x21 && c <= 0x7E) return c + 0xFEE0;
  switch (c) {
    case 0x00A2:
      return 0xFFE0;
    case 0x00A3:
      return 0xFFE1;
    case 0x00AC:
      return 0xFFE2;
    case 0x00AF:
      return 0xFFE3;
    case 0x00A6:
      return 0xFFE4;
    case 0x00A5:
      return 0xFFE5;
    default:
      return c;
  }
}

}  // namespace

QString strconvWide(const QString& s) {
  QString r;
  r.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (!isHalfKana(c)) {
      r += QChar(wideOther(c));
      continue;
    }
    const char16_t full = kWideKana[c - kHalfFirst];
    const char16_t next = i + 1 < s.size() ? s[i + 1].unicode() : 0;
    // Only kana join their mark: ﾞ after a blank or another ﾞ stays a mark of its own.
    const bool kana = c >= 0xFF66 && c <= 0xFF9D;
    if (kana && next == kHalfVoiced && takesVoiced(full)) {
      r += QChar(voiced(full));
      ++i;
    } else if (kana && next == kHalfSemiVoiced && takesSemiVoiced(full)) {
      r += QChar(char16_t(full + 2));
      ++i;
    } else {
      r += QChar(full);
    }
  }
  return r;
}

QString strconvNarrow(const QString& s) {
  QString r;
  r.reserve(s.size());
  for (const QChar qc : s) {
    const char16_t c = qc.unicode();
    if (c >= 0xFF01 && c <= 0xFF5E) {
      r += QChar(char16_t(c - 0xFEE0));
      continue;
    }
    if (c == 0x3000) {
      r += u' ';
      continue;
    }
    bool done = false;
    for (size_t k = 0; k < kWideKana.size() && !done; ++k) {
      const char16_t full = kWideKana[k];
      const QChar half(char16_t(kHalfFirst + k));
      if (c == full) {
        r += half;
      } else if (takesVoiced(full) && c == voiced(full)) {
        r += half;
        r += QChar(kHalfVoiced);
      } else if (takesSemiVoiced(full) && c == full + 2) {
        r += half;
        r += QChar(kHalfSemiVoiced);
      } else {
        continue;
      }
      done = true;
    }
    if (!done) {
      if (c == 0x3099) {  // combining marks read like the spacing ones
        r += QChar(kHalfVoiced);
      } else if (c == 0x309A) {
        r += QChar(kHalfSemiVoiced);
      } else {
        r += qc;
      }
    }
  }
  return r;
}

}  // namespace text
