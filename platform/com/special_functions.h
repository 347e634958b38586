#pragma once

// The mathematical special functions of <cmath> for float and long double, compiled once (special_functions.cpp)
// instead of in every file: their inline wrappers (betaf, cyl_bessel_jl, ...) make g++ instantiate each of them in
// every file that sees <cmath>, called or not. The declarations repeat those of libstdc++ 12's own templates, so other
// versions skip them.

#include <cmath>

#if defined(__GLIBCXX__) && _GLIBCXX_RELEASE == 12 && _GLIBCXX_USE_STD_SPEC_FUNCS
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

TRAVEXOR_SPECIAL_FUNCTIONS(extern, float)
TRAVEXOR_SPECIAL_FUNCTIONS(extern, long double)
#endif
