# Writes OUTPUT, a C++ source that holds every file under PAGES_DIR as a raw
# string literal named by its file name. Run at build time by CMakeLists.txt.
file(GLOB names RELATIVE ${PAGES_DIR} ${PAGES_DIR}/*.html ${PAGES_DIR}/*.txt)
list(SORT names)
set(entries "")
foreach(name IN LISTS names)
  file(READ ${PAGES_DIR}/${name} text)
  string(FIND "${text}" ")tvpage\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name} contains the literal's end mark )tvpage\"")
  endif()
  string(APPEND entries "    {\"${name}\", R\"tvpage(${text})tvpage\"},\n")
endforeach()
file(WRITE ${OUTPUT} "// Generated from sandbox/pages by embed_pages.cmake.
#include <iterator>

#include \"sandbox/pages.h\"

namespace tv::sandbox {

const PageSource kPageSources[] = {
${entries}};

const std::size_t kPageSourceCount = std::size(kPageSources);

}  // namespace tv::sandbox
")
