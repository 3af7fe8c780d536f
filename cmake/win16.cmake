# The 16-bit Windows build (preset win16): C++ compiled by clang -m16 into ELF
# objects, the run time and the generated stubs assembled by nasm, linked into NE
# files by win16/nelink.py. win16/README.md describes the toolchain.
#
#   zenko_add_win16_objects(NAME SOURCE...)
#       an OBJECT library built for 16-bit Windows (for code that more than one
#       16-bit library links, e.g. common/)
#   zenko_add_win16_library(NAME SOURCES ... [OBJECTS lib...] API list
#                           EXPORTS list [RESOURCES script] [STACK bytes]
#                           [MODULE name])
#       ${CMAKE_BINARY_DIR}/NAME.dll, an NE library: SOURCES compiled here, the
#       objects of the OBJECT libraries named, the run time, and the stubs of the
#       Windows calls in API that they make; its entries and exports from EXPORTS
#       (w16gen.py's format); RESOURCES a resource script for nelink.py; STACK the
#       library's own stack in DGROUP (default 8192); MODULE the module's name
#       (default NAME in upper case). NAME.map beside it lists
#       the sizes, the symbols and the fixups.
set(ZENKO_WIN16_DIR ${PROJECT_SOURCE_DIR}/win16)
find_program(ZENKO_NASM nasm REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# 386 code for 16-bit segments (operand and address prefixes); near 32-bit
# pointers into DGROUP; nothing of the host's C or C++ library.
add_library(zenko_win16_flags INTERFACE)
target_compile_options(zenko_win16_flags INTERFACE
  -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -fno-unwind-tables -fno-pic -fno-stack-protector -fno-threadsafe-statics -mno-sse -mno-mmx
  -Os -nostdlibinc -nostdinc++)
target_compile_definitions(zenko_win16_flags INTERFACE ZENKO_WIN16)
target_include_directories(zenko_win16_flags INTERFACE ${ZENKO_WIN16_DIR}/include
                           ${ZENKO_WIN16_DIR}/libc)

function(zenko_add_win16_objects name)
  add_library(${name} OBJECT ${ARGN})
  target_link_libraries(${name} PUBLIC zenko_win16_flags)
endfunction()

# nasm SOURCE into OUTPUT (an ELF object with 16-bit code).
function(zenko_win16_assemble source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ZENKO_NASM} -f elf32 -o ${output} ${source}
    DEPENDS ${source}
    COMMENT "Assembling ${output}")
endfunction()

function(zenko_add_win16_library name)
  cmake_parse_arguments(PARSE_ARGV 1 W16 "" "API;EXPORTS;RESOURCES;STACK;MODULE" "SOURCES;OBJECTS")
  if(NOT W16_API OR NOT W16_EXPORTS)
    message(FATAL_ERROR "zenko_add_win16_library(${name}): API and EXPORTS are required")
  endif()
  if(NOT W16_STACK)
    set(W16_STACK 8192)
  endif()
  zenko_add_win16_objects(${name}_objects ${W16_SOURCES})
  target_link_libraries(${name}_objects PUBLIC ${W16_OBJECTS})

  set(objects $<TARGET_OBJECTS:${name}_objects> $<TARGET_OBJECTS:zenko_win16_runtime>
              ${ZENKO_WIN16_RUNTIME_ASM_OBJECT})
  foreach(library IN LISTS W16_OBJECTS)
    list(APPEND objects $<TARGET_OBJECTS:${library}>)
  endforeach()

  # The stubs of exactly the calls these objects make, and the entries.
  set(stubs ${CMAKE_CURRENT_BINARY_DIR}/${name}_boundary.asm)
  add_custom_command(OUTPUT ${stubs}
    COMMAND Python3::Interpreter ${ZENKO_WIN16_DIR}/w16gen.py --api ${W16_API}
            --exports ${W16_EXPORTS} -o ${stubs} ${objects}
    DEPENDS ${ZENKO_WIN16_DIR}/w16gen.py ${W16_API} ${W16_EXPORTS} ${objects}
            ${name}_objects zenko_win16_runtime zenko_win16_runtime_asm
    COMMAND_EXPAND_LISTS
    COMMENT "Writing the stubs and entries of ${name}")
  zenko_win16_assemble(${stubs} ${stubs}.o)

  # One --export per "export NAME" line, to the entry w16gen.py wrote for it.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${W16_EXPORTS})
  file(STRINGS ${W16_EXPORTS} export_lines REGEX "^export ")
  set(export_options)
  foreach(line IN LISTS export_lines)
    string(REGEX MATCH "^export +([^ ]+)" _ "${line}")
    list(APPEND export_options --export ${CMAKE_MATCH_1}=__w16_entry_${CMAKE_MATCH_1})
  endforeach()
  set(resource_options)
  if(W16_RESOURCES)
    set(resource_options --res ${W16_RESOURCES})
  endif()

  if(W16_MODULE)
    set(module ${W16_MODULE})
  else()
    string(TOUPPER ${name} module)
  endif()
  set(output ${CMAKE_BINARY_DIR}/${name}.dll)
  add_custom_command(OUTPUT ${output} ${CMAKE_BINARY_DIR}/${name}.map
    COMMAND Python3::Interpreter ${ZENKO_WIN16_DIR}/nelink.py -o ${output} --name ${module}
            --dll --entry __w16_libentry ${export_options} ${resource_options}
            --stack ${W16_STACK} --map ${CMAKE_BINARY_DIR}/${name}.map ${objects} ${stubs}.o
    DEPENDS ${ZENKO_WIN16_DIR}/nelink.py ${objects} ${stubs}.o ${W16_RESOURCES}
            ${name}_objects zenko_win16_runtime zenko_win16_runtime_asm
    COMMAND_EXPAND_LISTS
    COMMENT "Linking the NE library ${name}.dll")
  add_custom_target(${name} ALL DEPENDS ${output})
endfunction()
