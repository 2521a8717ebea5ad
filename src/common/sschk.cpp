#include "common/sschk.h"

#include "common/files.h"
#include "common/panel.h"
#include "common/state.h"

#include "text/strings.h"
#include "ui/sheet.h"

#include <array>

namespace vqm {
namespace {

struct KindPattern {
  int kind;
  const char16_t* pattern;
};

// Tried in this order; the first match decides.
constexpr std::array<KindPattern, 9> kKindPatterns = {{
    {kYearlyBasePrices, u"????年度基礎単価*.mdb"},
    {kYearlyBasePrices, u"????年度基礎単価*.lzh"},
    {kYearlyRentalPrices, u"????年度損料単価*.mdb"},
    {kYearlyRentalPrices, u"????年度損料単価*.lzh"},
    {kBasePrices, u"基礎単価*.mdb"},
    {kPriceTable, u"単価表*.mdb"},
    {kUserBasePrices, u"ﾕｰｻﾞｰ基礎単価*.mdb"},
    {kUserPriceTable, u"ﾕｰｻﾞｰ単価表*.mdb"},
    {kUserPricePattern, u"ﾕｰｻﾞｰ単価ﾊﾟﾀｰﾝ*.mdb"},
}};

}  // namespace

int m000sschk(bool useName, int row, const QString& name) {
  const QString given = useName ? name : g().panel.SS(2).GetText(1, row);
  if (given.isEmpty()) return kNoName;
  // Letters in any case match; the name itself is only compared, never kept.
  const QString onDisk = Dir(given);
  const QString folded = onDisk.toLower();
  for (const KindPattern& p : kKindPatterns) {
    if (text::like(folded, QString::fromUtf16(p.pattern))) return p.kind;
  }
  return onDisk.isEmpty() ? kNoSuchFile : kNoUnitPriceFile;
}

}  // namespace vqm
