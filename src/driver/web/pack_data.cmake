# Packs the show's data for the page (cmake -DDATA=dir -DOUT=dir -P pack_data.cmake):
#   OUT/index.data     every file of DATA but the track, one after the other
#   OUT/data_files.js  their names and sizes, in that order, for loader.js
#   OUT/data/*.mp3     the track, as a file of its own the browser fetches
file(GLOB files RELATIVE ${DATA} ${DATA}/*)
list(SORT files)
set(packed)
set(list "")
foreach(name IN LISTS files)
  if(name MATCHES "\\.mp3$")
    file(COPY ${DATA}/${name} DESTINATION ${OUT}/data)
  else()
    file(SIZE ${DATA}/${name} size)
    list(APPEND packed ${DATA}/${name})
    string(APPEND list "  ['data/${name}', ${size}],\n")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${packed} OUTPUT_FILE ${OUT}/index.data
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pack_data: could not write ${OUT}/index.data")
endif()
file(WRITE ${OUT}/data_files.js
  "// The files of index.data, in its order, and their sizes (pack_data.cmake).\n"
  "Module.kestrelDataFiles = [\n${list}];\n")
