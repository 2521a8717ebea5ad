#pragma once

// The settings of the learning data that an update merges with the installed ones.

#include <QString>

namespace vqm {

// The settings row (A001 of book 2 of T330) whose value the estimating component combines
// from the installed and the incoming value, and the request ("モード") that asks it to.
inline const QString kMergedItem = QStringLiteral("共通設定");
inline const QString kMergeRequest = QStringLiteral("共通設定_結合");

// The address an empty "Webﾍﾟｰｼﾞ" setting takes: the installation's machine-wide value
// "WebPage" of section "VQM"; "" when none is configured (the setting then stays empty).
QString defaultWebPage();

}  // namespace vqm
