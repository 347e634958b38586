# Writes OUTPUT, the checksum that stands for a precompiled header in ccache: SEED (its text and the versions of the
# compiler and libraries) and the content of each file below SOURCES that the compiler read for it, from DEPFILE.
file(READ ${DEPFILE} dependencies)
string(REGEX REPLACE "^[^:]*:" "" dependencies "${dependencies}")
string(REGEX MATCHALL "${SOURCES}/[^ \\\\\n]+" files "${dependencies}")
list(REMOVE_DUPLICATES files)
set(text ${SEED})
foreach(file ${files})
  file(SHA1 ${file} checksum)
  string(APPEND text " ${checksum}")
endforeach()
string(SHA1 checksum "${text}")
file(WRITE ${OUTPUT} ${checksum})
