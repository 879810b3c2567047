#!/usr/bin/env bash
# needed_libraries_test.sh BINARY...: every shared library that each ELF binary names as NEEDED is one of
# a desktop Linux's base libraries (the C and C++ runtimes, X11, freetype, fontconfig, ALSA and JACK);
# anything else (FFTW, FLAC, libebur128, libpng, libjpeg, zlib...) fails, named.
# needed_libraries_test.sh --refuses NAME BINARY: the check itself, on a binary that does need NAME.
set -euo pipefail

allowed='^(libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1|ld-linux-x86-64\.so\.2|libX[A-Za-z0-9]*\.so\.[0-9]+|libxcb[a-z0-9-]*\.so\.[0-9]+|libfreetype\.so\.6|libfontconfig\.so\.1|libasound\.so\.2|libjack\.so\.0)$'

# check BINARY: prints what it finds, returns 1 when something beyond the list is needed
check() {
    local binary=$1 needed status=0
    if ! needed=$(readelf --dynamic --wide -- "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p') || [ -z "$needed" ]; then
        echo "FAIL: cannot read the dynamic section of $binary"
        return 1
    fi
    while read -r lib; do
        if [[ $lib =~ $allowed ]]; then
            echo "ok: $(basename -- "$binary") needs $lib"
        else
            echo "FAIL: $(basename -- "$binary") needs $lib, which a desktop Linux need not have"
            status=1
        fi
    done <<<"$needed"
    return $status
}

if [ "${1-}" = "--refuses" ]; then
    name=$2
    if output=$(check "$3"); then
        echo "FAIL: the check passed $3, which needs $name"
        exit 1
    fi
    grep -q "FAIL: .* needs $name" <<<"$output" || { echo "FAIL: the check did not name $name: $output"; exit 1; }
    echo "ok: the check refuses $(basename -- "$3"), naming $name"
    exit 0
fi

failures=0
for binary in "$@"; do
    check "$binary" || failures=$((failures + 1))
done
echo "$failures of $# binaries need more than the base libraries"
[ "$failures" -eq 0 ]
