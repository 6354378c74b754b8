#pragma once

#include <string>

// For the Windows files of every platform library (file_windows.cpp defines them): UTF-8 names
// to the wide names of the system's ...W calls and back. A name that is not valid UTF-8 becomes
// an empty one, which the calls refuse.
std::wstring wide_of_utf8(const std::string& text);
std::string utf8_of_wide(const std::wstring& text);
