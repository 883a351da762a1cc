# Sourced by the scripts that cross-build for Windows (set `root` first): the MinGW-w64 toolchain
# installed through scripts/setup, the number of compile jobs, the compiler cache, and zlib as
# the static library it must be (mingw's libz.dll.a would make every program import zlib1.dll,
# which Windows lacks).
"$root/scripts/setup" mingw-w64 libz-mingw-w64-dev
jobs=${QUILLMAR_JOBS:-$(nproc)}
windows_toolchain=$root/cmake/mingw-w64.cmake
windows_zlib=/usr/x86_64-w64-mingw32/lib/libz.a
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# windows_cmake_options: what every cross-build of the project passes to CMake.
windows_cmake_options=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DZLIB_LIBRARY="$windows_zlib"
                       -DZLIB_LIBRARY_RELEASE="$windows_zlib" -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include)
command -v ccache >/dev/null &&
  windows_cmake_options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
