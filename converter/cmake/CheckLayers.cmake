# Fails when a layer of the converter includes a header of a layer it may
# not use: time <- blocks <- steim <- records <- archive <- driver <- live
# <- program (the entry of DRUMLIN), and the
# export parameters (export) on top of records, used by the driver only; the
# driver alone also reaches the archive's time series index (index, outside).
# Run as
#   cmake -DROOT=<converter folder> -P CheckLayers.cmake
cmake_policy(SET CMP0057 NEW)
set(uses_time "time")
set(uses_blocks "time;blocks")
set(uses_steim "time;blocks;steim")
set(uses_records "time;blocks;steim;records")
set(uses_export "time;blocks;steim;records;export")
set(uses_archive "time;blocks;steim;records;archive")
set(uses_driver "time;blocks;steim;records;export;archive;driver;index")
set(uses_live "time;blocks;steim;records;export;archive;driver;index;live")
set(uses_program "time;blocks;steim;records;export;archive;driver;index;live;program")
set(failures "")
foreach(layer time blocks steim records export archive driver live program)
  file(GLOB sources ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
      if(NOT used IN_LIST uses_${layer})
        string(APPEND failures "${source}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "a layer reaches up or out:\n${failures}")
endif()
