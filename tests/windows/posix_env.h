// setenv and unsetenv, which the tests use to choose SDL's drivers and the game's switches,
// in Windows' terms: _putenv_s changes the process's environment, which SDL reads, and the C
// library's copy of it alike; an empty value removes the variable.
#pragma once

#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
