# The shell sits on top of every other folder of the magazine: a file of platform/, display/,
# music/, reader/ or voting/ that includes a header of shell/ makes a loop between the layers.
# Run with -DSOURCE_DIR=<the source tree>; fails naming each such include.
set(lower platform display music reader voting)
set(found "")
foreach(folder ${lower})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]shell/")
    foreach(line ${includes})
      file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
      string(APPEND found "\n  ${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "lower layers include the shell:${found}")
endif()
