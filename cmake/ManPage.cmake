# Writes a manual page from its Markdown source (docs/man/NAME.1.md), so that the pages are
# written once and say what the README says: a line "@README:## Heading@" in the source
# stands for the body of that README section (up to the next "## " heading), with the
# README's build paths (build/bin/kehu-cli) shown as installed command names.
# @KEHU_VERSION@ becomes the version. pandoc turns the result into roff, compressed with
# gzip -9n (no name or time stamp, so that the package is reproducible).
#
#   cmake -DSOURCE=… -DREADME=… -DVERSION=… -DPANDOC=… -DGZIP=… -DOUTPUT=NAME.1.gz -P ManPage.cmake
foreach(var SOURCE README VERSION PANDOC GZIP OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${README}" readme)
file(STRINGS "${SOURCE}" lines ENCODING UTF-8)
set(markdown "")
foreach(line IN LISTS lines)
  if(line MATCHES "^@README:(.*)@$")
    set(heading "${CMAKE_MATCH_1}")
    string(FIND "${readme}" "\n${heading}\n" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "${SOURCE}: README.md has no section \"${heading}\"")
    endif()
    string(LENGTH "\n${heading}\n" skip)
    math(EXPR start "${start} + ${skip}")
    string(SUBSTRING "${readme}" ${start} -1 section)
    string(FIND "${section}" "\n## " end)
    if(NOT end EQUAL -1)
      string(SUBSTRING "${section}" 0 ${end} section)
    endif()
    string(REPLACE "build/bin/kehu-cli" "kehu-cli" section "${section}")
    string(APPEND markdown "${section}\n")
  else()
    string(REPLACE "@KEHU_VERSION@" "${VERSION}" line "${line}")
    string(APPEND markdown "${line}\n")
  endif()
endforeach()

get_filename_component(name "${OUTPUT}" NAME_WLE) # NAME.1
set(assembled "${OUTPUT}.md")
set(roff "${OUTPUT}.roff")
file(WRITE "${assembled}" "${markdown}")
# Tables become lists of terms (tables-as-lists.lua beside the sources): roff tables do
# not fit a terminal's width and make man warn.
get_filename_component(sources "${SOURCE}" DIRECTORY)
execute_process(COMMAND "${PANDOC}" --standalone --from markdown --to man
                        --lua-filter "${sources}/tables-as-lists.lua" "${assembled}" --output "${roff}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "pandoc could not write ${name}")
endif()
execute_process(COMMAND "${GZIP}" -9nc "${roff}" OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${name}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
