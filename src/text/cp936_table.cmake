# Generates the code page 936 tables of codepage_posix.cc at build time with
# a small tool that reads ICU's copy of the Windows table.
# tv_cp936_table(target) adds the generated source to `target`; every build
# that compiles codepage_posix.cc calls it.
function(tv_cp936_table target)
  set(out ${CMAKE_BINARY_DIR}/generated/text/cp936_table.cc)
  if(NOT TARGET cp936_table)
    find_package(ICU REQUIRED COMPONENTS uc)
    add_executable(cp936_table_gen ${PROJECT_SOURCE_DIR}/src/text/cp936_table_gen.cc)
    target_link_libraries(cp936_table_gen PRIVATE ICU::uc)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/text
      COMMAND cp936_table_gen ${out}
      DEPENDS cp936_table_gen
      COMMENT "Generating the code page 936 tables from ICU")
    add_custom_target(cp936_table DEPENDS ${out})
  endif()
  target_sources(${target} PRIVATE ${out})
  add_dependencies(${target} cp936_table)
endfunction()
