/*
 * Declares explicit instances of string members `extern`, so that g++ leaves a reference for the
 * linker to resolve against libstdc++ and emits no copy of its own. Unlike standard_instances.h,
 * it has no source file that defines them: the shared object is where they come from. One macro
 * holds the list and is expanded for `char` and `wchar_t`, then removed.
 */
#pragma once

// The larger members of std::string and std::wstring, taken from the standard library's shared object instead of
// compiled into every file that uses them. libstdc++ declares the whole classes extern itself only up to C++17, since
// under C++20 they gained members that its shared object lacks; the ones named here it has had since its C++11 ABI.

#include <iterator>
#include <string>

#if defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI && __cplusplus > 201703L
// A member may be added only if the libstdc++ linked against exports that very signature;
// otherwise the files still compile, and the link fails with an undefined symbol wherever a call
// is not inlined. The signatures follow the library's own declarations, `noexcept` included. A
// parameter can say plain `size_type`, since names after the qualified member name are looked up
// in the class, while a return type stands before it and needs the full
// `std::basic_string<Char>::size_type`. The member template `_M_construct` is listed once for each
// iterator type, `const Char*` and `Char*`.
#define TRAVEXOR_STRING_MEMBERS(Char)                                                                                  \
  extern template std::basic_string<Char>::basic_string(const std::basic_string<Char>&);                               \
  extern template std::basic_string<Char>::basic_string(std::basic_string<Char>&&) noexcept;                           \
  extern template std::basic_string<Char>& std::basic_string<Char>::operator=(std::basic_string<Char>&&);              \
  extern template std::basic_string<Char>& std::basic_string<Char>::assign(const std::basic_string<Char>&);            \
  extern template void std::basic_string<Char>::_M_assign(const std::basic_string<Char>&);                             \
  extern template std::basic_string<Char>& std::basic_string<Char>::_M_replace(size_type, size_type, const Char*,      \
                                                                               size_type);                             \
  extern template std::basic_string<Char>& std::basic_string<Char>::_M_replace_aux(size_type, size_type, size_type,    \
                                                                                   Char);                              \
  extern template void std::basic_string<Char>::_M_mutate(size_type, size_type, const Char*, size_type);               \
  extern template std::basic_string<Char>::pointer std::basic_string<Char>::_M_create(size_type&, size_type);          \
  extern template std::basic_string<Char>& std::basic_string<Char>::_M_append(const Char*, size_type);                 \
  extern template void std::basic_string<Char>::_M_erase(size_type, size_type);                                        \
  extern template void std::basic_string<Char>::_M_construct<const Char*>(const Char*, const Char*,                    \
                                                                          std::forward_iterator_tag);                  \
  extern template void std::basic_string<Char>::_M_construct<Char*>(Char*, Char*, std::forward_iterator_tag);          \
  extern template void std::basic_string<Char>::reserve(size_type);                                                    \
  extern template void std::basic_string<Char>::resize(size_type, Char);                                               \
  extern template std::basic_string<Char>::size_type std::basic_string<Char>::find(const Char*, size_type, size_type)  \
      const noexcept;                                                                                                  \
  extern template std::basic_string<Char>::size_type std::basic_string<Char>::rfind(const Char*, size_type, size_type) \
      const noexcept;                                                                                                  \
  extern template std::basic_string<Char>::size_type std::basic_string<Char>::find_first_of(const Char*, size_type,    \
                                                                                            size_type) const noexcept; \
  extern template int std::basic_string<Char>::compare(const Char*) const;                                             \
  extern template int std::basic_string<Char>::compare(size_type, size_type, const Char*) const;

// Strings of other characters, such as `char16_t`, are not covered and are still compiled where
// they are used.
TRAVEXOR_STRING_MEMBERS(char)
TRAVEXOR_STRING_MEMBERS(wchar_t)
#undef TRAVEXOR_STRING_MEMBERS
#endif
