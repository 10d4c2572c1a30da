# Cross-builds for 64-bit ARM, the processor of phones and tablets, on a Debian x86-64 machine:
# Debian's cross compiler, the arm64 libraries installed through multiarch (tools/setup.sh arm64),
# and qemu to run what was built. It does not make an Android build; the code and the libraries'
# processor are what it checks.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# GCC notes that passing small structs changed in GCC 10; nothing here links code built before it.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# Multiarch keeps the arm64 libraries and their pkg-config files beside the machine's own, in
# /usr/lib/aarch64-linux-gnu; pkg-config must see only those.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Tests (and gtest's discovery at build time) run the arm64 programs through qemu, which takes the
# arm64 loader and libraries from the machine's own root.
find_program(TALVORINDA_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVORINDA_QEMU_AARCH64} -L /)
