#pragma once

// The stored settings of S000 as the settings grids show them.

#include <QString>

#include <vector>

namespace vqm {

// One stored setting row ("X110"/"X120") and the name of its data set.
struct StoredSetting {
  QString key;      // A000
  QString path;     // A011: the yearly file
  QString tableId;  // A012
  QString name;     // display name from the file's directory row; "" when it was not read
  QString problem;  // why the name could not be read; "" when it was
  int error = 0;    // the engine's error number when the file could not be read
};

// The stored settings of a tab (0 base prices, 1 rental prices) in key order, read from S000
// (recordset slot 1, as a run keeps it; its index is left on Key00) and each file's directory,
// which is opened read-only into database slot 11 and closed again. A setting whose file or
// directory row cannot be read is kept with its problem, never dropped: the settings stay as
// the user stored them until the user takes one out.
std::vector<StoredSetting> storedSettings(int tab);

}  // namespace vqm
