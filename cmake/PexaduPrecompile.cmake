# pexadu_precompile(TARGET CORE|GUI|WIDGETS): the standard and Qt headers that nearly every source
# of TARGET includes (the game's sources through the client's state headers), up to the Qt module
# named, parsed once for the target instead of once per source: for a library of the client they
# are most of what a source costs to compile, in the sanitized build as in the clang one. Only for
# libraries of many sources (the header costs about two sources to make) that link that Qt module,
# and whose sources no other target compiles.
set(PEXADU_PRECOMPILED_CORE <algorithm> <array> <cstdint> <cstdio> <cstring> <functional> <memory> <optional>
    <string> <utility> <vector> <QByteArray> <QString>)
set(PEXADU_PRECOMPILED_GUI ${PEXADU_PRECOMPILED_CORE} <QColor> <QImage> <QPainter>)
set(PEXADU_PRECOMPILED_WIDGETS ${PEXADU_PRECOMPILED_GUI} <QWidget>)

function(pexadu_precompile target level)
  if(NOT DEFINED PEXADU_PRECOMPILED_${level})
    message(FATAL_ERROR "pexadu_precompile: no header set ${level} (CORE, GUI or WIDGETS)")
  endif()
  target_precompile_headers(${target} PRIVATE ${PEXADU_PRECOMPILED_${level}})
endfunction()

# ccache takes a source built with a precompiled header only when told that the header's macros
# and time stamps may differ; without it every such source is compiled again on every build.
foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "SLOPPINESS")
    set(CMAKE_${lang}_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()
