// How the program file ends on a fault of the C++ library: at once.  The
// program's own code throws nothing, and the library's ways of reporting
// its few faults (a container's size beyond its reach, memory gone) would
// bring their exception classes, the library's whole other string class and
// its demangler along: more than a third of the program file.  Linked into
// the program only, so that the tests keep the library's own.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
}  // namespace std
