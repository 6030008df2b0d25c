# Precompiled headers: most of a source's compile time went to parsing Qt's
# and the standard library's headers. Each set below is compiled once per
# tree by a target of its own and reused by every target whose flags match.
# GCC takes a precompiled header only where every macro it was built with is
# defined alike (-pthread defines one, a shared library its _EXPORTS), and
# -Winvalid-pch under -Werror stops the build where it would not, so each set
# is built with the usage requirements of the targets that reuse it, no
# more. Only headers of others go in, so a change of ours rebuilds no more
# than it did (tests/CMakeLists.txt adds TestWait.h, which every test
# already includes).

# Fuzz trees (clang, a few sources each) build without them.
if(TAVIK_FUZZ)
  set(tavik_pch_default OFF)
else()
  set(tavik_pch_default ON)
endif()
option(TAVIK_PRECOMPILE_HEADERS "Precompile the Qt and standard headers most sources include" ${tavik_pch_default})

# The compiler cache takes a precompiled header only with this sloppiness
# (it cannot see the macros a source's #if reads from it), and on a miss it
# preprocesses a source with -fpch-preprocess instead of all of Qt again.
if(TAVIK_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} --get-config sloppiness
    OUTPUT_VARIABLE tavik_sloppiness OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE " " "" tavik_sloppiness "${tavik_sloppiness}")
  string(REPLACE "," ";" tavik_sloppy "${tavik_sloppiness}")
  set(tavik_sloppy_missing FALSE)
  foreach(needed pch_defines time_macros)
    if(NOT needed IN_LIST tavik_sloppy)
      list(APPEND tavik_sloppy ${needed})
      set(tavik_sloppy_missing TRUE)
    endif()
  endforeach()
  if(tavik_sloppy_missing)
    list(JOIN tavik_sloppy "," tavik_sloppiness)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=${tavik_sloppiness} ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  set(TAVIK_PCH_OPTIONS -fpch-preprocess)
endif()

set(TAVIK_PCH_STD <algorithm> <chrono> <functional> <memory> <optional> <utility> <vector>)
# Qt Core alone: TavikAppCore and the programs that link nothing else.
set(TAVIK_PCH_CORE ${TAVIK_PCH_STD}
  <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonObject> <QList> <QObject>
  <QRegularExpression> <QString> <QStringList> <QUrl> <QUuid>)
# What TavikAppLib links publicly: Qt Core, Network and SQL, QCoro.
set(TAVIK_PCH_APP ${TAVIK_PCH_CORE}
  <QCoreApplication> <QDebug> <QEventLoop> <QFile> <QJsonDocument> <QLoggingCategory>
  <QPointer> <QSet> <QTimeZone> <QVariant>
  <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest> <QSqlDatabase> <QSqlQuery>
  <QCoro/QCoroTask>)
# The screens: Qt Widgets on top.
set(TAVIK_PCH_UI ${TAVIK_PCH_APP}
  <QAbstractButton> <QBoxLayout> <QColor> <QDialog> <QFont> <QLabel> <QPainter>
  <QPushButton> <QScrollArea> <QWidget>)

# tavik_pch_set(NAME HEADERS header... LINK library...): the set NAME, built
# with the usage requirements of LINK (what the targets that reuse it link).
function(tavik_pch_set name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;LINK")
  if(NOT TAVIK_PRECOMPILE_HEADERS)
    return()
  endif()
  file(CONFIGURE OUTPUT ${name}.cpp CONTENT "// The precompiled headers of ${name} alone.\n")
  add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  target_compile_options(${name} PRIVATE ${TAVIK_PCH_OPTIONS})
  tavik_strict(${name})
  target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
endfunction()

# tavik_use_pch(TARGET SET): TARGET's sources take the set SET, except those
# that include GLib's headers ahead of Qt's (GLib uses the word `signals`,
# which Qt defines). A program's moc file is empty (its classes are in its
# sources, which include their moc output), so it does not load the set
# (about a second each). Called where TARGET is made.
function(tavik_use_pch target set)
  if(NOT TAVIK_PRECOMPILE_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${set})
  target_compile_options(${target} PRIVATE ${TAVIK_PCH_OPTIONS})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    if(path MATCHES "\\.cpp$" AND EXISTS ${path})
      file(STRINGS ${path} glib_first REGEX "^#include [<\"](gio/|glib|libecal/|libedataserver/|.*EdsThread\\.h)")
      if(glib_first)
        set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
