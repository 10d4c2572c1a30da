# The browser build (emcmake cmake ...): the library and the web host only, as WebAssembly. The C
# libraries come from the prefix tools/web-libs.sh builds; nothing is looked up among the build
# machine's own libraries, whose pkg-config files describe x86-64 code.
set(TALVORINDA_WEB ON)
set(TALVORINDA_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build-web/prefix" CACHE PATH
    "The prefix of the C libraries built with emcc (tools/web-libs.sh)")
if(NOT EXISTS "${TALVORINDA_WEB_PREFIX}/lib/libpng16.a")
  message(FATAL_ERROR "No web libraries in ${TALVORINDA_WEB_PREFIX}: run tools/web-libs.sh first")
endif()
# No tests, benchmarks or fuzzers: they need the desktop's GL and test libraries.
set(TALVORINDA_TESTS OFF CACHE BOOL "" FORCE)
set(TALVORINDA_BENCH OFF CACHE BOOL "" FORCE)
set(TALVORINDA_FUZZ OFF CACHE BOOL "" FORCE)
set(TALVORINDA_SANITIZE OFF CACHE BOOL "" FORCE)

list(PREPEND CMAKE_FIND_ROOT_PATH "${TALVORINDA_WEB_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${TALVORINDA_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${TALVORINDA_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The page serves the book's files from the in-memory file system.
set(TALVORINDA_ASSETS /assets)

# emcc brings WebGL (as GLES2) and EGL's headers itself; nothing to link by name.
add_library(PkgConfig::GLES2 INTERFACE IMPORTED)
add_library(PkgConfig::EGL INTERFACE IMPORTED)

# The engine's JNI support is compiled but never called in a browser: it needs only jni.h, which
# Debian ships alone (android-libnativehelper-dev, in the base set of tools/setup.sh).
find_path(TALVORINDA_JNI_HEADER jni.h PATHS /usr/include/android/nativehelper
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(JNI_INCLUDE_DIRS ${TALVORINDA_JNI_HEADER})

# Only the test mode catches (the runner's script errors): hosts/web compiles that code with
# catching, which emcc leaves out unless asked; the book itself catches nothing.
add_link_options(-fexceptions)

# -O2 for compiling and linking (emcc optimises the module at link time from the same flag), no
# debug information in the .wasm.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
# One static module: nothing is loaded at run time, so no code needs to be position-independent.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
