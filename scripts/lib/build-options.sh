# Sourced by the scripts that configure a build of the project (set `root` first): the options
# they all pass, in `build_options`, and `jobs`, the compiles at once (QUILLMAR_JOBS, default:
# every core).
# - A compiler cache keyed on paths relative to the checkout, so another clone or worktree of the
#   same sources reuses the objects.
# - The launcher's own lean libcurl and libarchive (scripts/linux-deps, cached after the first
#   build).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
jobs=${QUILLMAR_JOBS:-$(nproc)}
build_options=()
command -v ccache >/dev/null && build_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
build_options+=(-DQUILLMAR_LEAN_LIBS="$("$root/scripts/linux-deps")")
