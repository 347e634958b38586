/*
 * Moves the compilation of chosen libstdc++ templates out of the including files by declaring
 * their instances `extern`. The list is built in layers: small macros each produce the instances
 * of one kind, and `TRAVEXOR_STANDARD_INSTANCES` applies them to the character and floating-point
 * types needed. Its argument goes in front of each `template`, so `extern` yields a declaration
 * and an empty argument a definition. One list thus serves both sides, and an instance added to it
 * is declared and defined together. A program that uses this header needs standard_instances.cpp
 * linked in.
 */
#pragma once

// Templates of the standard library that its inline functions make g++ instantiate in every file that sees their
// header, called or not, compiled once here instead (standard_instances.cpp): the float and long double special
// functions of <cmath> (betaf, cyl_bessel_jl, ...), the parsing of numbers behind std::stoi and its kin, and the
// conversions of a path to other kinds of text. The declarations repeat those of libstdc++ 12's own templates, so other
// versions skip them.

#include <cmath>
#include <filesystem>
#include <string>

#if defined(__GLIBCXX__) && _GLIBCXX_RELEASE == 12 && __cplusplus > 201703L
// special_functions.h defines a macro of the same name, so the two bodies have to stay token for
// token the same: a file that includes both is ill-formed once they differ. Each line must also
// match the template's own signature, as `__poly_laguerre` shows, which has the type of its second
// parameter as a template argument of its own.
#define TRAVEXOR_SPECIAL_FUNCTIONS(Extern, Real)                                                             \
  Extern template Real std::__detail::__assoc_legendre_p<Real>(unsigned int, unsigned int, Real, Real);      \
  Extern template Real std::__detail::__beta_lgamma<Real>(Real, Real);                                       \
  Extern template Real std::__detail::__comp_ellint_1<Real>(Real);                                           \
  Extern template Real std::__detail::__comp_ellint_2<Real>(Real);                                           \
  Extern template Real std::__detail::__comp_ellint_3<Real>(Real, Real);                                     \
  Extern template Real std::__detail::__cyl_bessel_i<Real>(Real, Real);                                      \
  Extern template Real std::__detail::__cyl_bessel_j<Real>(Real, Real);                                      \
  Extern template Real std::__detail::__cyl_bessel_k<Real>(Real, Real);                                      \
  Extern template Real std::__detail::__cyl_neumann_n<Real>(Real, Real);                                     \
  Extern template Real std::__detail::__ellint_1<Real>(Real, Real);                                          \
  Extern template Real std::__detail::__ellint_2<Real>(Real, Real);                                          \
  Extern template Real std::__detail::__ellint_3<Real>(Real, Real, Real);                                    \
  Extern template Real std::__detail::__expint<Real>(unsigned int, Real);                                    \
  Extern template Real std::__detail::__expint_Ei<Real>(Real);                                               \
  Extern template Real std::__detail::__poly_hermite_recursion<Real>(unsigned int, Real);                    \
  Extern template Real std::__detail::__poly_laguerre<unsigned int, Real>(unsigned int, unsigned int, Real); \
  Extern template Real std::__detail::__poly_legendre_p<Real>(unsigned int, Real);                           \
  Extern template Real std::__detail::__riemann_zeta<Real>(Real);                                            \
  Extern template Real std::__detail::__sph_bessel<Real>(unsigned int, Real);                                \
  Extern template Real std::__detail::__sph_legendre<Real>(unsigned int, unsigned int, Real);                \
  Extern template Real std::__detail::__sph_neumann<Real>(unsigned int, Real);

// This can use `TRAVEXOR_PARSE_NUMBER` before its definition because macros expand only where they
// are used. The last `int` is the type of the base; the floating-point rows leave it out, and
// `__VA_OPT__` then drops the comma too. With `char`, the first row becomes `__stoa<long, int,
// char, int>` and the seventh `__stoa<double, double, char>`.
#define TRAVEXOR_NUMBER_PARSING(Extern, Char)                                      \
  TRAVEXOR_PARSE_NUMBER(Extern, Char, long, int, int)                              \
  TRAVEXOR_PARSE_NUMBER(Extern, Char, long, long, int)                             \
  TRAVEXOR_PARSE_NUMBER(Extern, Char, unsigned long, unsigned long, int)           \
  TRAVEXOR_PARSE_NUMBER(Extern, Char, long long, long long, int)                   \
  TRAVEXOR_PARSE_NUMBER(Extern, Char, unsigned long long, unsigned long long, int) \
  TRAVEXOR_PARSE_NUMBER(Extern, Char, float, float)                                \
  TRAVEXOR_PARSE_NUMBER(Extern, Char, double, double)                              \
  TRAVEXOR_PARSE_NUMBER(Extern, Char, long double, long double)
// std::stoi and its kin parse with a C function that returns `Parsed` and take an optional base.
#define TRAVEXOR_PARSE_NUMBER(Extern, Char, Parsed, Result, ...)                             \
  Extern template Result __gnu_cxx::__stoa<Parsed, Result, Char __VA_OPT__(, ) __VA_ARGS__>( \
      Parsed(*)(const Char*, Char** __VA_OPT__(, ) __VA_ARGS__), const char*, const Char*,   \
      std::size_t* __VA_OPT__(, ) __VA_ARGS__);

// The source view is of `char`, the native character of a path on POSIX; only the target type
// varies.
#define TRAVEXOR_PATH_CONVERSION(Extern, Char)                                               \
  Extern template std::basic_string<Char>                                                    \
  std::filesystem::path::_S_str_convert<Char, std::char_traits<Char>, std::allocator<Char>>( \
      std::basic_string_view<char>, const std::allocator<Char>&);

// Stays defined because standard_instances.cpp expands it again and tests for it with `#ifdef`.
// The path rows leave out `char`, the type that conversion starts from.
#define TRAVEXOR_STANDARD_INSTANCES(Extern)       \
  TRAVEXOR_SPECIAL_FUNCTIONS(Extern, float)       \
  TRAVEXOR_SPECIAL_FUNCTIONS(Extern, long double) \
  TRAVEXOR_NUMBER_PARSING(Extern, char)           \
  TRAVEXOR_NUMBER_PARSING(Extern, wchar_t)        \
  TRAVEXOR_PATH_CONVERSION(Extern, wchar_t)       \
  TRAVEXOR_PATH_CONVERSION(Extern, char8_t)       \
  TRAVEXOR_PATH_CONVERSION(Extern, char16_t)      \
  TRAVEXOR_PATH_CONVERSION(Extern, char32_t)

TRAVEXOR_STANDARD_INSTANCES(extern)
#endif
