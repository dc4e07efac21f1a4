# The warnings the project's own code is compiled with, by the main build and by the fuzz
# projects that stand alone (fuzz/gif). Qt's, the test framework's and the system's headers come
# in as system headers (-isystem), which the compiler does not warn about: what it says is of our
# own lines. CI turns each warning into an error by CMake's CMAKE_COMPILE_WARNING_AS_ERROR
# (scripts/test sets it), so that a new one fails the build at its line; a user's build and the
# demo's leave it off, so that a newer compiler's new warning does not keep them from building.
add_compile_options(-Wall -Wextra)
