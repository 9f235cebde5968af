#!/usr/bin/env bash
# Sets up, builds and runs the project on a Debian machine.
#
#   ./build.sh run    build, then run the host program with the module on the bundled sample
#   ./build.sh test   build and run every test, then again under AddressSanitizer and UBSan,
#                     then build the fuzz targets with clang and run each a short while
#   ./build.sh fuzz   only the last step
#
# Missing packages are installed with apt-get when run as root.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev clang libclang-rt-14-dev
          python3-pil imagemagick libtiff-tools ghostscript)
JOBS=${JOBS:-$(nproc)}

ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
        exit 1
    fi
    echo "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {  # dir, extra cmake arguments...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DTAVREL_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

run_tests() {  # dir
    (cd "$1" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

# The fuzz targets built with clang, everything instrumented and under the
# sanitizers; each runs a fixed number of executions over its seeds. The
# warnings are the g++ builds' to police: one that only clang gives does
# not stop the fuzzing.
fuzz_targets() {
    configure_and_build build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DTAVREL_WERROR=OFF -DTAVREL_FUZZ=ON -DTAVREL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-fuzz
}

case "${1:-}" in
run)
    ensure_packages
    configure_and_build build
    exec build/bin/tvrl --profile build/profile --script examples/sample.scr examples/sample.tvds
    ;;
test)
    ensure_packages
    configure_and_build build
    run_tests build
    configure_and_build build-asan -DTAVREL_SANITIZE=ON -DTAVREL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan
    fuzz_targets
    ;;
fuzz)
    ensure_packages
    fuzz_targets
    ;;
*)
    echo "usage: $0 run|test|fuzz" >&2
    exit 2
    ;;
esac
