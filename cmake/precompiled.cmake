# Precompiled headers. Most of a source's compile time went into parsing the same standard and
# Qt headers again; each set below is parsed once per build. A set is built by a small target of
# its own and reused by every target of matching compile flags (the macros these headers test
# are the same in all of them), so no target waits for another's sources.
#   core     the standard library and QtCore: every target sees QtCore.
#   widgets  core with QtGui and QtWidgets: the folders from src/platform/ui up, tools, app.
#   tests    widgets with GoogleTest (tests/).
# The benchmarks, one source each, are left without: there GCC warned of a copy out of bounds
# inside std::string that it does not see in the same code parsed in place.
# Configure with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to check that every source includes what
# it uses.

set(VQM_PCH_core
  <algorithm> <array> <chrono> <cstdint> <cstring> <functional> <map> <memory> <optional>
  <set> <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
  <QProcess> <QRegularExpression> <QSet> <QString> <QStringList> <QTextStream> <QThread>
  <QVariant> <QtGlobal>)
set(VQM_PCH_widgets ${VQM_PCH_core}
  <QApplication> <QDialog> <QFrame> <QGridLayout> <QHBoxLayout> <QKeyEvent> <QLabel>
  <QLineEdit> <QMouseEvent> <QPushButton> <QSpinBox> <QStyle> <QTabWidget> <QVBoxLayout>
  <QWidget>)

# The target that builds the precompiled header of a set; the set's list must be known first.
function(vqm_precompile_set flavour)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(donor vqm_pch_${flavour})
  set(source ${CMAKE_BINARY_DIR}/${donor}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "")
  endif()
  add_library(${donor} OBJECT ${source})
  target_link_libraries(${donor} PRIVATE ${ARG_DEPS})
  set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
  target_precompile_headers(${donor} PRIVATE ${VQM_PCH_${flavour}})
endfunction()

# Gives target the precompiled header of a set.
function(vqm_precompile target flavour)
  target_precompile_headers(${target} REUSE_FROM vqm_pch_${flavour})
endfunction()

vqm_precompile_set(core DEPS Qt6::Core)
vqm_precompile_set(widgets DEPS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
