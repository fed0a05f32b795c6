# Where the firmware tests find OVMF and QEMU; the launcher checks both and
# names the package to install when one is missing.
set(OVMF_DIR /usr/share/OVMF CACHE PATH "Directory with the OVMF_CODE_4M and OVMF_VARS_4M images")
find_program(QEMU_SYSTEM_X86_64 qemu-system-x86_64)
if(NOT QEMU_SYSTEM_X86_64)
  # Still registered, so that the tests fail with that message instead of vanishing.
  set(QEMU_SYSTEM_X86_64 qemu-system-x86_64)
endif()
set(QEMU_TEST_ENVIRONMENT "OVMF_DIR=${OVMF_DIR}" "QEMU=${QEMU_SYSTEM_X86_64}")
