#pragma once

// What the set-up's lists read of a sample installation besides the two data files: the
// registered files of the system settings with the chosen unit-price data sets, and the
// maker's deliveries in the maintenance source folder.

#include "sample/databases.h"
#include "sample/files.h"
#include "sample/layout.h"

#include <vector>

namespace sample {

// The registered data tables, the link database, the learning, other and design-document
// files, and the chosen unit-price data sets ("X110", "X120" standard, "X210", "X220" the
// user's): a data set of each kind, so that a deletion of another file asks nothing.
std::vector<Registration> registrations(const Layout& layout);

// The data files the registrations name (besides the standard and user files), and the data
// files of the settings "入札履歴" and "実行単価".
void createDataFiles(const Layout& layout, const Passwords& passwords);

// The maker's deliveries in the source folder, the update archives of 差分/ among them (built
// in workDir first). Returns what the maker's download list names of them.
std::vector<ListedFile> createDeliveries(const Layout& layout, const Passwords& passwords,
                                         const QString& workDir);

// The update 0015 in 差分/, its archive damaged in its information text: its data file lists
// and unpacks alone, but unpacking the whole archive fails. The maker's download list (of an
// edition of the given kind) names it. Returns the archive's path.
QString addDamagedUpdate(const Layout& layout, bool siblingEdition = false);

// Added files of the base prices (listed by the maker) and of the price tables (no longer
// listed) in 追加/00, of the maintenance-data kind: the lists offer them, a run refuses them.
void addAddedUnitPrices(const Layout& layout);

// A system archive "SYS" + version + ".lzh" in the maintenance source folder as the maker
// ships it: the updater "VqU" + version + ".EXE" (a stand-in that records its call into
// programs.log) and an information text. Returns the archive's path.
QString addSystemUpdate(const Layout& layout, const QString& version);

// What this installation has processed of the deliveries already, besides 0012.lzh.
std::vector<ListedFile> processedDeliveries(const std::vector<ListedFile>& delivered);

}  // namespace sample
