// The compression libraries the build found (ORVEL_HAVE_…), for the sources that read or write compressed files.
#pragma once

#ifdef ORVEL_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef ORVEL_HAVE_BZIP2
#include <bzlib.h>
#endif
#ifdef ORVEL_HAVE_LZMA
#include <lzma.h>
#endif
#ifdef ORVEL_HAVE_ZSTD
#include <zstd.h>
#endif
