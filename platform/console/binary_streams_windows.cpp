// Every program's standard output and error in binary on Windows, set before main runs: the
// bytes written are the bytes that arrive, as on other systems, so a raw frame stream stays
// whole and a line's CR LF never becomes CR CR LF.

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

[[maybe_unused]] const bool streams_in_binary = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

}  // namespace
