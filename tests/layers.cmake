# The layers as a table: for each folder of the sources, the folders whose headers its files may
# include besides its own; a row for a folder in it or a file adds to its folder's. Any other include of a folder of
# the sources fails, naming the file and the line, and so does a file of a folder with no row.
# Run with -DSOURCE_DIR=<the source tree>.
cmake_minimum_required(VERSION 3.20)
set(layers
  # the stand-in PC knows nothing above it
  "platform:"
  # the programs: each calls only the layers below it
  "display: platform"
  "music: platform"
  "reader: display platform"
  "voting: display platform"
  "shell: reader voting music display platform"
  "tools: music platform"
  # of the programs only their entries include anything of the hosts
  "shell/main.cpp: host"
  "shell/web_main.cpp: host"
  "tools/lbmview.cpp: host"
  "tools/pcxview.cpp: host"
  "tools/songrender.cpp: host"
  # the issue's exporter reads the issue's files by the programs' layouts and writes as the hosts
  "tools/export: host shell reader display"
  # the hosts connect the PC to this machine, whatever program runs on it
  "host: platform"
  # the issue's builder writes the files to the layouts the programs read them by, as the hosts
  # write new files
  "issue: host shell reader music display platform"
  # tests, benchmarks and fuzz targets reach any part
  "tests: issue host tools shell reader voting music display platform"
  "bench: tests issue host tools shell reader voting music display platform"
  "fuzz: tests issue host tools shell reader voting music display platform"
)

set(folders "")
set(parts "")
foreach(row ${layers})
  string(REGEX MATCH "^[^:]+" key "${row}")
  string(REGEX REPLACE "^[^:]+:[ ]*" "" allowed "${row}")
  string(REPLACE " " ";" allowed "${allowed}")
  set(may_${key} "${allowed}")
  if(key MATCHES "/")
    list(APPEND parts ${key})
  else()
    list(APPEND folders ${key})
  endif()
endforeach()
list(JOIN folders "|" folder_names)

set(found "")
set(files "")
file(GLOB tops RELATIVE ${SOURCE_DIR} LIST_DIRECTORIES true ${SOURCE_DIR}/*)
foreach(top ${tops})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${top} OR top MATCHES "^(build|\\.)")
    continue()  # build folders, hidden folders
  endif()
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.h ${SOURCE_DIR}/${top}/*.cpp)
  if(sources AND NOT DEFINED may_${top})
    string(APPEND found "\n  ${top}/: a folder of sources with no row in the table")
  elseif(sources)
    list(APPEND files ${sources})
  endif()
endforeach()
foreach(name ${files})
  string(REGEX MATCH "^[^/]+" folder "${name}")
  set(allowed ${folder} ${may_${folder}})
  foreach(part ${parts})
    if(name STREQUAL part OR name MATCHES "^${part}/")
      list(APPEND allowed ${may_${part}})
    endif()
  endforeach()
  file(STRINGS ${SOURCE_DIR}/${name} includes
       REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${folder_names})/")
  foreach(line ${includes})
    string(REGEX MATCH "[\"<](${folder_names})/" target "${line}")
    string(REGEX REPLACE "^[\"<]|/$" "" target "${target}")
    if(NOT target IN_LIST allowed)
      string(APPEND found "\n  ${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes outside the layers table (tests/layers.cmake):${found}")
endif()
