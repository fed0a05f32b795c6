# Builds PE32+ UEFI images from C/C++ sources with gnu-efi, alongside the host
# build, from the same configure.

set(GNU_EFI_INCLUDE_DIR /usr/include/efi CACHE PATH "gnu-efi headers")
set(GNU_EFI_LIB_DIR /usr/lib CACHE PATH "gnu-efi libraries, crt0 and linker script")
find_file(GNU_EFI_CRT0 crt0-efi-x86_64.o PATHS ${GNU_EFI_LIB_DIR} /usr/lib64 NO_DEFAULT_PATH REQUIRED)
find_file(GNU_EFI_LDS elf_x86_64_efi.lds PATHS ${GNU_EFI_LIB_DIR} /usr/lib64 NO_DEFAULT_PATH REQUIRED)
find_library(GNU_EFI_LIBEFI NAMES libefi.a efi PATHS ${GNU_EFI_LIB_DIR} /usr/lib64 NO_DEFAULT_PATH REQUIRED)
find_program(EFI_LD ld REQUIRED)
find_program(EFI_OBJCOPY objcopy REQUIRED)
find_program(EFI_NM nm REQUIRED)
find_program(EFI_OBJDUMP objdump REQUIRED)

set(EFI_IMAGE_DIR ${CMAKE_BINARY_DIR}/efi)
file(MAKE_DIRECTORY ${EFI_IMAGE_DIR})

# Freestanding flags for firmware code. gnu-efi's crt0 calls efi_main with the
# System V convention; firmware pointers are called as ms_abi (EFIAPI).
set(EFI_COMPILE_OPTIONS
  -fpic -ffreestanding -fno-stack-protector -fno-stack-check -fshort-wchar
  -mno-red-zone -maccumulate-outgoing-args -fno-strict-aliasing
  -fno-asynchronous-unwind-tables -fno-unwind-tables -Wall -Wextra -O2
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit -nostdinc++>)
set(EFI_COMPILE_DEFINITIONS GNU_EFI_USE_MS_ABI IPMI_EFI_BUILD)
set(EFI_INCLUDE_DIRS ${GNU_EFI_INCLUDE_DIR} ${GNU_EFI_INCLUDE_DIR}/x86_64 ${GNU_EFI_INCLUDE_DIR}/protocol)

# efi_add_image(<name> SUBSYSTEM app|bsdrv SOURCES <src...> [INCLUDE_DIRS <dir...>]
#               [COMPILE_OPTIONS <opt...>])
# Produces ${EFI_IMAGE_DIR}/<name>.efi and a target <name>_efi.
function(efi_add_image name)
  cmake_parse_arguments(ARG "" "SUBSYSTEM" "SOURCES;INCLUDE_DIRS;COMPILE_OPTIONS" ${ARGN})
  if(ARG_SUBSYSTEM STREQUAL "bsdrv")
    set(target efi-bsdrv-x86_64)
  elseif(ARG_SUBSYSTEM STREQUAL "app")
    set(target efi-app-x86_64)
  else()
    message(FATAL_ERROR "efi_add_image(${name}): SUBSYSTEM must be app or bsdrv")
  endif()
  set(objlib ${name}_efi_objects)
  add_library(${objlib} OBJECT ${ARG_SOURCES})
  target_compile_options(${objlib} PRIVATE ${EFI_COMPILE_OPTIONS} ${ARG_COMPILE_OPTIONS})
  target_compile_definitions(${objlib} PRIVATE ${EFI_COMPILE_DEFINITIONS})
  target_include_directories(${objlib} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include
                             ${ARG_INCLUDE_DIRS} ${EFI_INCLUDE_DIRS})
  set_target_properties(${objlib} PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS ON)

  set(so ${EFI_IMAGE_DIR}/${name}.so)
  set(efi ${EFI_IMAGE_DIR}/${name}.efi)
  add_custom_command(
    OUTPUT ${efi}
    COMMAND ${EFI_LD} -shared -Bsymbolic -nostdlib -znocombreloc -T ${GNU_EFI_LDS}
            ${GNU_EFI_CRT0} $<TARGET_OBJECTS:${objlib}>
            -o ${so} ${GNU_EFI_LIBEFI} ${GNU_EFI_LIB_DIR}/libgnuefi.a
    COMMAND ${CMAKE_COMMAND} -DNM=${EFI_NM} -DOBJDUMP=${EFI_OBJDUMP} -DSO=${so}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckImage.cmake
    COMMAND ${EFI_OBJCOPY} -j .text -j .sdata -j .data -j .dynamic -j .dynsym -j .rel -j .rela
            -j .reloc --target=${target} ${so} ${efi}
    DEPENDS ${objlib} $<TARGET_OBJECTS:${objlib}> ${GNU_EFI_LDS} ${GNU_EFI_CRT0}
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${name}_efi ALL DEPENDS ${efi})
endfunction()
