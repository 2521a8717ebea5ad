/*
 * Provides InStr, InStrRev, the blank-only trims and the Like operator on QString, with 1-based
 * positions and exact comparison. like() first compiles the pattern with likeTokens into LikeToken
 * values, then walks text and tokens together and backtracks to the last star on a mismatch.
 */
#include "text/strings.h"

#include "text/error.h"

#include <optional>
#include <vector>

namespace text {

int instr(const QString& s, const QString& find, int start) {
  if (start < 1) throw RuntimeError(kErrInvalidCall);
  if (start > s.size()) return 0;
  if (find.isEmpty()) return start;
  // indexOf gives -1 when there is no match, so adding 1 yields 0 for none. instr("abcabc", "c",
  // 4) searches from index 3 and gives 6.
  return static_cast<int>(s.indexOf(find, start - 1)) + 1;
}

int instrRev(const QString& s, const QString& find, int start) {
  if (start == 0 || start < -1) throw RuntimeError(kErrInvalidCall);
  if (start == -1) start = static_cast<int>(s.size());
  if (start > s.size()) return 0;
  if (find.isEmpty()) return start;
  if (find.size() > start) return 0;
  // Searching back from start minus the length of find keeps the whole match inside the first
  // start characters. For "abcabc", "bc" and start 5 the search begins at index 3, passes over the
  // match at 4 and gives 2.
  return static_cast<int>(s.lastIndexOf(find, start - find.size())) + 1;
}

QString ltrim(const QString& s) {
  qsizetype b = 0;
  while (b < s.size() && s[b] == u' ') ++b;
  return s.mid(b);
}

QString rtrim(const QString& s) {
  qsizetype e = s.size();
  while (e > 0 && s[e - 1] == u' ') --e;
  return s.left(e);
}

QString trim(const QString& s) { return ltrim(rtrim(s)); }

namespace {

// One pattern element. Every kind except kStar matches exactly one character, which like() relies
// on.
struct LikeToken {
  enum Kind { kChar, kAny, kDigit, kList, kStar } kind = kChar;
  QChar c;
  std::vector<std::pair<QChar, QChar>> ranges;  // for kList
  bool negate = false;

  bool matches(QChar x) const {
    switch (kind) {
      case kChar:
        return x == c;
      case kAny:
        return true;
      case kDigit:
        return x >= u'0' && x <= u'9';
      case kList: {
        bool in = false;
        // Ranges are inclusive and compare UTF-16 code units; negate turns the result around.
        for (const auto& [lo, hi] : ranges) in = in || (x >= lo && x <= hi);
        return in != negate;
      }
      case kStar:
        // A star never matches a character here; like() handles it.
        return false;
    }
    return false;
  }
};

std::optional<std::vector<LikeToken>> likeTokens(const QString& p) {
  std::vector<LikeToken> tokens;
  for (qsizetype i = 0; i < p.size(); ++i) {
    LikeToken t;
    const QChar c = p[i];
    if (c == u'*') {
      t.kind = LikeToken::kStar;
    } else if (c == u'?') {
      t.kind = LikeToken::kAny;
    } else if (c == u'#') {
      t.kind = LikeToken::kDigit;
    } else if (c == u'[') {
      const qsizetype close = p.indexOf(u']', i + 1);
      // An unclosed [ makes the whole pattern fail. The first ] closes the list, so ] itself
      // cannot be listed.
      if (close < 0) return std::nullopt;
      QStringView list = QStringView(p).mid(i + 1, close - i - 1);
      i = close;
      if (list.isEmpty()) continue;  // "[]" stands for nothing
      t.kind = LikeToken::kList;
      if (list.front() == u'!') {
        t.negate = true;
        list = list.mid(1);
      }
      for (qsizetype k = 0; k < list.size(); ++k) {
        // A - between two characters forms a range; a - at either end of the list is a plain
        // character, as in "[a-]".
        if (k + 2 < list.size() && list[k + 1] == u'-') {
          if (list[k + 2] < list[k]) return std::nullopt;
          t.ranges.emplace_back(list[k], list[k + 2]);
          k += 2;
        } else {
          t.ranges.emplace_back(list[k], list[k]);
        }
      }
    } else {
      t.c = c;
    }
    tokens.push_back(t);
  }
  return tokens;
}

}  // namespace

bool like(const QString& s, const QString& pattern) {
  const auto tokens = likeTokens(pattern);
  if (!tokens) return false;
  const auto& t = *tokens;
  // Greedy walk that goes back to the last "*" on a mismatch; every other token is exactly
  // one character, so this finds a match whenever there is one.
  size_t ti = 0;
  qsizetype si = 0;
  std::optional<size_t> star;
  qsizetype starText = 0;
  // After a mismatch that follows a star, the star takes one more character and matching starts
  // again after it. An empty pattern matches only empty text.
  while (si < s.size()) {
    if (ti < t.size() && t[ti].kind == LikeToken::kStar) {
      star = ti++;
      starText = si;
    } else if (ti < t.size() && t[ti].matches(s[si])) {
      ++ti;
      ++si;
    } else if (star) {
      ti = *star + 1;
      si = ++starText;
    } else {
      return false;
    }
  }
  while (ti < t.size() && t[ti].kind == LikeToken::kStar) ++ti;
  return ti == t.size();
}

}  // namespace text
