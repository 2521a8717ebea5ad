#pragma once

#include <QString>

namespace vqm {

// The user base-price file (M200UpdKiso) and the user rental-price file (M200UpdSonryo):
// brings targetFolder + fileName up to the update file folder + fileName, which it opens
// itself into updSlot (the caller has closed it): a missing user price file is the update
// file copied whole when the volume has room for it, an existing one gets each data set the
// update file carries rebuilt; the sets are then registered in S000 (slot 1). Result -1 after
// a failure it logged, else 0; an error of the rebuild is raised, with the set's old table
// kept. Tests replace them through the run's table of callees.
int M200UpdKiso(const QString& folder, const QString& fileName, int updSlot,
                const QString& targetFolder);
int M200UpdSonryo(const QString& folder, const QString& fileName, int updSlot,
                  const QString& targetFolder);

}  // namespace vqm
