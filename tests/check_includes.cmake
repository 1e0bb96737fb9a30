# The folders' layers: every #include of a file under core/ or app/ (of SOURCE)
# that names another folder must name one in a lower layer, or one earlier in
# its own layer through an edge the table below allows. The table is the
# map of the code; a new folder goes into it before its first file builds.
#
# A folder is core/X or app/X (app/platform/terminal counts as one of its
# own); the files directly in core/ or app/ are the folder core or app.

cmake_minimum_required(VERSION 3.25)

# Lowest first. Each line is one layer.
set(LAYERS
  # Words, time, paths, ids: everything stands on them.
  "core/foundation"
  # The interface's words; the values the program is about.
  "core/l10n core/model"
  # What agents' transcripts, terminals and usage files tell.
  "core/activity"
  # The agents' own files (settings, configs, skills, the model catalogue).
  "core/agents"
  # A session's rules, which read the agents' files.
  "core/sessions"
  # The rules of each part of the window.
  "core/git core/radar core/remote core/report core/servers core/settings core/navigation core/shell core/sidebar core/workspace"
  # The one header that includes the whole core.
  "core"
  # Qt-free and Qt helpers over the operating system: files, processes, the
  # settings store, notifications.
  "app/platform"
  # The terminal below its widget; the bounded HTTP fetch.
  "app/platform/terminal app/net"
  # Running sessions; they know no view.
  "app/sessions"
  # The central store and its state file, below every view.
  "app/store"
  # The widget kit every view draws with.
  "app/ui"
  # The panels and their services, side by side; one uses another only
  # through an edge named below.
  "app/agents app/git app/usage app/sidebar app/radar app/report app/remote app/servers app/settings"
  # The panes and the workspace, which show the panels' sheets.
  "app/workspace"
  # The window, which composes everything.
  "app/shell"
  # main.cpp.
  "app")

# Edges inside one layer, "from>to": the target is listed before the source
# in its layer, so these never make a cycle.
set(SIDEWAYS
  # The quota panel signs in through the agents' tools.
  "app/usage>app/agents"
  # The sidebar's navigation follows the tools' states.
  "app/sidebar>app/agents"
  # Discover clones with the git runner.
  "app/radar>app/git"
  # The weekly report reads commits with the git runner and costs with the usage scan.
  "app/report>app/git"
  "app/report>app/usage"
  # The settings show and install the agents' tools.
  "app/settings>app/agents"
  # The settings switch the phone remote and show its pairing link.
  "app/settings>app/remote")

# Files that build no widgets: the weekly report's service below its screen.
set(NO_WIDGETS "^app/report/shipped_(service|files)\\.[ch]pp$")

set(index 0)
foreach(layer IN LISTS LAYERS)
  string(REPLACE " " ";" folders "${layer}")
  set(position 0)
  foreach(folder IN LISTS folders)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(DEFINED layer_${key})
      message(FATAL_ERROR "${folder} is in two layers of the table")
    endif()
    set(layer_${key} ${index})
    set(position_${key} ${position})
    math(EXPR position "${position} + 1")
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

set(problems "")
foreach(edge IN LISTS SIDEWAYS)
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  string(MAKE_C_IDENTIFIER "${from}" f)
  string(MAKE_C_IDENTIFIER "${to}" t)
  if(NOT DEFINED layer_${f} OR NOT DEFINED layer_${t} OR NOT layer_${f} EQUAL layer_${t}
     OR NOT position_${t} LESS position_${f})
    list(APPEND problems "the edge ${edge} must point to a folder earlier in the same layer")
  endif()
  set(sideways_${f}_${t} TRUE)
endforeach()

function(folder_of path out)
  if(path MATCHES "^app/platform/terminal/")
    set(${out} app/platform/terminal PARENT_SCOPE)
  elseif(path MATCHES "^((app|core)/[^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(path MATCHES "^(app|core)/[^/]+$")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE}
  ${SOURCE}/core/*.cpp ${SOURCE}/core/*.hpp ${SOURCE}/app/*.cpp ${SOURCE}/app/*.hpp)
list(SORT files)
foreach(file IN LISTS files)
  folder_of("${file}" from)
  string(MAKE_C_IDENTIFIER "${from}" f)
  if(NOT DEFINED layer_${f})
    list(APPEND problems "${file}: the folder ${from} is in no layer of tests/check_includes.cmake")
    continue()
  endif()
  file(STRINGS ${SOURCE}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    if(file MATCHES "${NO_WIDGETS}" AND included MATCHES "QtWidgets|QWidget|QLabel")
      list(APPEND problems "${file}: includes ${included}, and it builds no widgets")
    endif()
    folder_of("${included}" to)
    if(to STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${to}" t)
    if(NOT DEFINED layer_${t})
      list(APPEND problems "${file}: includes ${included}, of ${to}, which is in no layer")
    elseif(layer_${t} GREATER layer_${f}
           OR (layer_${t} EQUAL layer_${f} AND NOT sideways_${f}_${t}))
      list(APPEND problems "${file}: includes ${included}, but ${from} may not include ${to}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "includes outside the layers:\n${text}")
endif()
list(LENGTH files count)
message(STATUS "the includes of ${count} files keep to the layers")
