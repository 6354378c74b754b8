#pragma once

// The cores this process may run on (fewer than the machine's under taskset or a container's
// limit), at least 1.
int usable_cores();
