# Every source that marks a string for translation is listed in POTFILES;
# one left out would stay English in every language without a word.
cmake_minimum_required(VERSION 3.22)
file(STRINGS ${SOURCE}/po/POTFILES listed)
file(GLOB_RECURSE sources RELATIVE ${SOURCE} ${SOURCE}/app/*.cpp ${SOURCE}/base/*.cpp ${SOURCE}/platform/*.cpp ${SOURCE}/workspace/*.cpp
     ${SOURCE}/timelog/*.cpp ${SOURCE}/organizer/*.cpp ${SOURCE}/notices/*.cpp ${SOURCE}/focus/*.cpp
     ${SOURCE}/bridge/*.cpp ${SOURCE}/activity/*.cpp)
set(missing)
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE}/${source} marked REGEX "(^|[^A-Za-z0-9_])N?_\\(\"")
  if(marked AND NOT source IN_LIST listed)
    list(APPEND missing ${source})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "po/POTFILES leaves out sources with translatable strings: ${missing}")
endif()
