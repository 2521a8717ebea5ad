#pragma once

#include <QString>

namespace text {

// StrConv(s, vbWide) as the Japanese runtime did it: ASCII to full width (blank to U+3000),
// half-width katakana to full-width katakana, a voiced or semi-voiced mark joining the kana
// before it where a composed kana exists (ｶﾞ -> ガ, ﾊﾟ -> パ, ｳﾞ -> ヴ; otherwise ﾞ -> ゛).
// Everything else stays.
QString strconvWide(const QString& s);

// StrConv(s, vbNarrow): full-width ASCII and U+3000 to ASCII, full-width katakana to
// half-width (voiced ones as two characters: ガ -> ｶﾞ). Katakana without a half-width form
// (ヵ, ヶ, ヮ, ヰ, ヱ) and the full-width signs whose narrow forms CP932 lacks (￠, ￡, ￢, ￣,
// ￤, ￥) stay as they are, so the text still fits the suite's files.
QString strconvNarrow(const QString& s);

}  // namespace text
