#pragma once

// District update files in a sample installation's 地区/ (in place of the sample's two files
// of unit-price patterns): a design document
// "vq金入設計書01.mdb", the user-side file "地区10.mdb" of the hierarchy kind 10 (出力帳票)
// with a node and the detail and side rows of its item, and the archive "地区12.lzh" of kind 12
// (内訳表) with a node; the installed files get the kinds' tables, registered, and the maker's
// download list names the new files. Detail rows are written as the hierarchy maintenance reads
// them: in the user-side table of a user-side file, book 0, codes headed by the kind's class
// letter.

#include "sample/layout.h"

#include <QString>

namespace vqmtest {

// The kind-12 file lacks its detail table when `damaged`: its hierarchy maintenance fails.
void addDistrictFiles(const sample::Layout& layout, bool damaged = false);

// The district's design document, compared with the installed one (the file of T000).
inline QString districtDesignName() { return QStringLiteral("vq金入設計書01.mdb"); }

}  // namespace vqmtest
