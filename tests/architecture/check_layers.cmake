# Checks the layering of the source tree (run by CTest with -DSRC=<src dir>):
#  - statement text lives in store/ only (store/queries/ for the program's own statements):
#    no window, no report code and no command-line code holds any, at the start of a
#    string or inside one;
#  - folders include only the layers below them, so there is no include circle (CMake's
#    include paths per library refuse the same, see kehu_layer in src/CMakeLists.txt):
#      text (search and duplicate keys, QtCore only)  <-  store
#      store  <-  report  <-  areas;   store  <-  ui;   areas, ui  <-  data (the data module)
#      areas, ui  <-  printing, main  <-  customers, sales, activities, admin, tools  <-  app
#      data  <-  main (the main window owns the data module), app
#    so a window reaches the database and the shared lists only through its Session
#      store  <-  sheets (spreadsheet files, no widgets)  <-  main and above, cli
#    (report/ and areas/ know no widgets and no window; printing/ holds the preview, designer and
#    print windows)
#  - no subsystem includes another subsystem or the main window itself.
cmake_minimum_required(VERSION 3.25)
if(NOT SRC)
  message(FATAL_ERROR "SRC not given")
endif()

set(allowed_text text)
set(allowed_store text store)
set(allowed_sheets text store sheets)
set(allowed_report text store report)
set(allowed_areas text store report areas)
set(allowed_ui text store ui)
set(allowed_data text store report areas ui data)
set(allowed_printing text store report areas ui printing)
set(allowed_main text store report areas ui data sheets main)
foreach(sub customers sales activities admin tools)
  set(allowed_${sub} text store report areas ui printing sheets main ${sub})
endforeach()
set(allowed_app text store report areas ui data printing sheets main customers sales activities admin tools app)
set(allowed_cli text store report sheets cli)
set(statement_free_folders text areas ui data printing main customers sales activities admin tools app report cli sheets)
set(subsystems customers sales activities admin tools)

set(failures "")
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.cpp ${SRC}/*.h)
foreach(file IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${file}")
  if(NOT DEFINED allowed_${folder})
    continue()
  endif()
  file(STRINGS ${SRC}/${file} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#include \"([^/\"]+)/([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      if(NOT target IN_LIST allowed_${folder})
        string(APPEND failures "${file}: includes ${target}/${header} (a layer above or beside ${folder}/)\n")
      endif()
      if(folder IN_LIST subsystems AND target STREQUAL "main" AND header STREQUAL "TFrm_Main.h")
        string(APPEND failures "${file}: includes the main window; windows use their Session\n")
      endif()
    endif()
    if((folder STREQUAL "report" OR folder STREQUAL "areas") AND line MATCHES "^#include <(QtWidgets/|QtPrintSupport/)?Q(Widget|Dialog|Application|Printer|PrintDialog|Graphics[A-Za-z]*|PushButton|Label|MessageBox|ScrollArea)>")
      string(APPEND failures "${file}: a widget in ${folder}/, which knows no windows\n")
    endif()
    if(folder IN_LIST statement_free_folders)
      string(TOLOWER "${line}" lower)
      if(lower MATCHES "\"[ (]*(select|insert +into|update +[a-z_\\[]+ +set|delete +from)[ *]"
         OR lower MATCHES "\"[^\"]*(select [^\"]* from |insert +into |delete +from |update +[a-z_\\[]+ +set )")
        string(APPEND failures "${file}: statement text outside store/: ${line}\n")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Layering faults:\n${failures}")
endif()
message(STATUS "Layers and statements in order (${CMAKE_CURRENT_LIST_FILE})")
