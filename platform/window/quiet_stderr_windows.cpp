#include "platform/window/quiet_stderr.h"

// SDL's Windows drivers print no lines of their own, so standard error stays as it is.

QuietStderr::QuietStderr() = default;

QuietStderr::~QuietStderr() = default;
