#include "common/progress.h"

#include "common/state.h"

#include <QWidget>

namespace vqm {

Progress* progress() { return dynamic_cast<Progress*>(g().frmProgress.get()); }

void setProgressText(const QString& text) {
  if (Progress* p = progress()) p->setProgressText(text, text);
}

}  // namespace vqm
