#!/usr/bin/env bash
# How each library of the Windows kit is built from its Debian source: static libraries, except Qt,
# which is shared (its plugins need it). Each function gets the unpacked source folder, a build folder
# and the kit's prefix. Sourced by windows-kit.sh, which sets KIT_JOBS, KIT_TOOLCHAIN and KIT_WORK
# (the folder of the sources and builds, which no library may write into what it builds: the
# programs would carry this machine's folders).

KIT_HOST=x86_64-w64-mingw32
KIT_CC=$KIT_HOST-gcc-posix
KIT_CXX=$KIT_HOST-g++-posix

KIT_NO_PATHS=${KIT_WORK:+-ffile-prefix-map=$KIT_WORK/=}

kit_cmake() {
    cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$KIT_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$KIT_PREFIX" -DCMAKE_C_FLAGS="$KIT_NO_PATHS" \
        -DCMAKE_CXX_FLAGS="$KIT_NO_PATHS" "$@"
}

kit_build_libdeflate() {
    local source=$1 build=$2 prefix=$3
    cp -a "$source/." "$build"
    # Without STATIC_LIB_SUFFIX its Makefile names the Windows library libdeflatestatic.lib.
    make -C "$build" -j"$KIT_JOBS" CC="$KIT_CC" AR="$KIT_HOST-gcc-ar-posix" STATIC_LIB_SUFFIX=.a \
        DISABLE_SHARED=1 CPPFLAGS="$KIT_NO_PATHS" libdeflate.a
    install -D -m 644 "$build/libdeflate.a" "$prefix/lib/libdeflate.a"
    install -D -m 644 "$source/libdeflate.h" "$prefix/include/libdeflate.h"
    local version
    version=$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[[:space:]]*"\(.*\)"/\1/p' "$source/libdeflate.h")
    mkdir -p "$prefix/lib/pkgconfig"
    cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: $version
Libs: -L\${libdir} -ldeflate
Cflags: -I\${includedir}
PC
}

kit_build_libsodium() {
    local source=$1 build=$2 prefix=$3
    # Debian's source carries no generated configure script.
    cp -a "$source/." "$build"
    (cd "$build" && autoreconf -fi &&
        ./configure -q --host=$KIT_HOST CC="$KIT_CC" CPPFLAGS="$KIT_NO_PATHS" --prefix="$prefix" \
            --disable-shared --enable-static --disable-dependency-tracking &&
        make -j"$KIT_JOBS" && make install)
}

kit_build_openssl() {
    local source=$1 build=$2 prefix=$3
    # The programs use SHA-256 through EVP only; 3.0's Configure refuses no-docs. libcrypto reads
    # no openssl.cnf by itself (no-autoload-config), and the folders it would name are a neutral
    # /kestrova-kit rather than the kit's: installed through DESTDIR, then moved into the kit.
    (cd "$build" && "$source/Configure" mingw64 --cross-compile-prefix=$KIT_HOST- CC=gcc-posix \
        --prefix=/kestrova-kit --openssldir=/kestrova-kit/ssl --libdir=lib no-shared no-tests \
        no-module no-legacy no-engine no-dso no-autoload-config "$KIT_NO_PATHS" &&
        make -j"$KIT_JOBS" build_libs && make install_dev DESTDIR="$build/stage")
    cp -a "$build/stage/kestrova-kit/." "$prefix/"
    sed -i "s|^prefix=/kestrova-kit|prefix=$prefix|" "$prefix"/lib/pkgconfig/*.pc
}

kit_build_googletest() {
    local source=$1 build=$2 prefix=$3
    kit_cmake -S "$source" -B "$build" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=OFF
    cmake --build "$build" -j"$KIT_JOBS"
    cmake --install "$build"
}

kit_build_curl() {
    local source=$1 build=$2 prefix=$3
    # HTTPS through the system's Schannel and certificate store; nothing else.
    kit_cmake -S "$source" -B "$build" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
        -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
        -DCURL_DISABLE_LDAP=ON -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_ZLIB=OFF \
        -DCURL_USE_LIBSSH2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_MANUAL=OFF \
        -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DENABLE_UNICODE=ON
    cmake --build "$build" -j"$KIT_JOBS"
    cmake --install "$build"
}

kit_build_qtbase() {
    local source=$1 build=$2 prefix=$3
    # The host tools (moc, rcc, uic...) are those of Debian's qt6-base-dev of the same version.
    # Debian's +dfsg source drops wintab, and MinGW has no wintab.h: no tablet events. direct2d
    # stays on: without it Qt 6.4.2 leaves the DirectWrite font database out of qwindows.dll.
    # The bundled FreeType stays: the offscreen platform draws text with it.
    kit_cmake -S "$source" -B "$build" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
        -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
        -DFEATURE_pkg_config=OFF -DFEATURE_tabletevent=OFF -DFEATURE_testlib=ON \
        -DFEATURE_system_zlib=ON -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
        -DFEATURE_direct2d=ON
    cmake --build "$build" -j"$KIT_JOBS"
    cmake --install "$build"
}
