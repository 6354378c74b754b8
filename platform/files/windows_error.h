#pragma once

#include <windows.h>

// For the Windows files of every platform library (file_windows.cpp defines it): the errno
// value closest to a Windows error, so that a message reads as on other systems.
int errno_of(DWORD error);
