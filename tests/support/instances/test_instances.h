/*
 * Lists template specializations once, on lines whose leading macro turns them into either a
 * promise or a definition. As `extern template`, a line tells the including file to leave the code
 * to the linker; as `template`, the same line compiles that code. One shared list keeps the two
 * sides equal, so a new specialization is added in a single place. A translation unit reads the
 * list only once, so the macro has to be defined before the first include to have an effect.
 */
#pragma once

// Templates that nearly every test instantiates in the same way: gtest's comparisons, printers and matchers of plain
// values, the standard containers of those values and references to the platform's common classes. Tests read these
// declarations in their precompiled header, so that g++ takes the code from test_instances.cpp instead of compiling
// it into each file again. A type pair that is missing here only costs compile time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/store/field.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"

// test_instances.cpp defines this as `template` to compile what the declarations below leave out of the tests.
#ifndef TRAVEXOR_TEST_INSTANCE
#define TRAVEXOR_TEST_INSTANCE extern template
#endif

// The language allows one explicit instantiation definition of a specialization in a program, so a
// type must not be listed twice.
TRAVEXOR_TEST_INSTANCE class std::basic_string<char>;
TRAVEXOR_TEST_INSTANCE class std::basic_string<wchar_t>;
// Instantiating a class covers its ordinary members but not its member templates. In libstdc++
// these constructors are templates constrained on the allocator or on the string_view conversion,
// so they need lines of their own.
TRAVEXOR_TEST_INSTANCE std::string::basic_string(const char*, const std::allocator<char>&);
TRAVEXOR_TEST_INSTANCE std::string::basic_string(const std::string_view&, const std::allocator<char>&);
TRAVEXOR_TEST_INSTANCE std::wstring::basic_string(const wchar_t*, const std::allocator<wchar_t>&);
TRAVEXOR_TEST_INSTANCE std::wstring::basic_string(const std::wstring_view&, const std::allocator<wchar_t>&);
// As a definition, such a line compiles all ordinary members of vector, used or not. An element
// type added here must therefore be complete, copyable and default constructible, because resize
// is compiled too.
TRAVEXOR_TEST_INSTANCE class std::vector<int>;
TRAVEXOR_TEST_INSTANCE class std::vector<long>;
TRAVEXOR_TEST_INSTANCE class std::vector<unsigned>;
TRAVEXOR_TEST_INSTANCE class std::vector<unsigned char>;
TRAVEXOR_TEST_INSTANCE class std::vector<double>;
TRAVEXOR_TEST_INSTANCE class std::vector<std::string>;
TRAVEXOR_TEST_INSTANCE class std::vector<std::wstring>;
// gtest's AssertionResult keeps its message in a unique_ptr<std::string>, and Message keeps its
// text in a unique_ptr<std::stringstream>, so nearly each assertion needs these two.
TRAVEXOR_TEST_INSTANCE class std::unique_ptr<std::string>;
TRAVEXOR_TEST_INSTANCE class std::unique_ptr<std::stringstream>;

TRAVEXOR_TEST_INSTANCE class std::vector<kovu::Field>;
TRAVEXOR_TEST_INSTANCE class kovu::Ref<kovu::IUnknown>;
TRAVEXOR_TEST_INSTANCE class kovu::Ref<kovu::Geometry>;
TRAVEXOR_TEST_INSTANCE class kovu::Ref<kovu::Row>;
TRAVEXOR_TEST_INSTANCE class kovu::Ref<kovu::SpatialReference>;
TRAVEXOR_TEST_INSTANCE class kovu::Ref<kovu::Table>;
TRAVEXOR_TEST_INSTANCE class kovu::Ref<kovu::Workspace>;

namespace testing {

// This is the constructor that EXPECT_TRUE uses for a plain bool. The second parameter is gtest's
// constraint on the argument type; enable_if_t<true> is void, so the signature matches with a void
// pointer.
TRAVEXOR_TEST_INSTANCE AssertionResult::AssertionResult(const bool&, std::enable_if_t<true>*);
TRAVEXOR_TEST_INSTANCE AssertionResult& AssertionResult::operator<<(const std::string&);
// Here the deduced type is a pointer. A string literal streamed into an AssertionResult deduces an
// array type that includes its length, which is a different specialization.
TRAVEXOR_TEST_INSTANCE AssertionResult& AssertionResult::operator<<(const char* const&);
TRAVEXOR_TEST_INSTANCE Message& Message::operator<<(const std::string&);
// Message has a general template and one for pointers, and both fit. The more specialized pointer
// overload is the one instantiated; it prints a null pointer as "(null)".
TRAVEXOR_TEST_INSTANCE Message& Message::operator<<(const char* const&);
TRAVEXOR_TEST_INSTANCE Message& Message::operator<<(const int&);
// On 64-bit Linux size_t is unsigned long and int64_t is long, so sizes and object IDs reach gtest
// as these types.
TRAVEXOR_TEST_INSTANCE Message& Message::operator<<(const unsigned long&);

TRAVEXOR_TEST_INSTANCE std::string PrintToString(const int&);
TRAVEXOR_TEST_INSTANCE std::string PrintToString(const long&);
TRAVEXOR_TEST_INSTANCE std::string PrintToString(const unsigned&);
TRAVEXOR_TEST_INSTANCE std::string PrintToString(const unsigned long&);
TRAVEXOR_TEST_INSTANCE std::string PrintToString(const double&);
TRAVEXOR_TEST_INSTANCE std::string PrintToString(const std::string&);
TRAVEXOR_TEST_INSTANCE std::string PrintToString(const std::wstring&);
TRAVEXOR_TEST_INSTANCE std::string PrintToString(const char* const&);
TRAVEXOR_TEST_INSTANCE std::string PrintToString(const wchar_t* const&);

TRAVEXOR_TEST_INSTANCE class Matcher<const int&>;
TRAVEXOR_TEST_INSTANCE class Matcher<const double&>;
TRAVEXOR_TEST_INSTANCE class Matcher<const std::wstring&>;
TRAVEXOR_TEST_INSTANCE class Matcher<const std::vector<int>&>;
TRAVEXOR_TEST_INSTANCE class Matcher<const std::vector<double>&>;
TRAVEXOR_TEST_INSTANCE class Matcher<const std::vector<std::wstring>&>;
}  // namespace testing

// The element matchers of ElementsAre.
TRAVEXOR_TEST_INSTANCE class std::vector<testing::Matcher<const int&>>;
// An explicit instantiation has to stand in a namespace that encloses its template. That is why
// namespace testing is closed before these vectors and opened again after them.
TRAVEXOR_TEST_INSTANCE class std::vector<testing::Matcher<const double&>>;
TRAVEXOR_TEST_INSTANCE class std::vector<testing::Matcher<const std::string&>>;
TRAVEXOR_TEST_INSTANCE class std::vector<testing::Matcher<const std::wstring&>>;

namespace testing {

namespace internal {

// A TEST without a fixture class derives from testing::Test, and the macro asks this helper for
// the suite's set-up and tear-down functions.
TRAVEXOR_TEST_INSTANCE struct SuiteApiResolver<Test>;

// Instantiating Matcher does not instantiate the members of its base class, so the bases are
// listed separately.
TRAVEXOR_TEST_INSTANCE class MatcherBase<const int&>;
TRAVEXOR_TEST_INSTANCE class MatcherBase<const double&>;
// gtest specializes Matcher<const std::string&> in full, which leaves no template to instantiate
// for that class. Its base is still a template and needs this line.
TRAVEXOR_TEST_INSTANCE class MatcherBase<const std::string&>;
TRAVEXOR_TEST_INSTANCE class MatcherBase<const std::wstring&>;
TRAVEXOR_TEST_INSTANCE class MatcherBase<const std::vector<int>&>;
TRAVEXOR_TEST_INSTANCE class MatcherBase<const std::vector<double>&>;
TRAVEXOR_TEST_INSTANCE class MatcherBase<const std::vector<std::wstring>&>;
TRAVEXOR_TEST_INSTANCE class ElementsAreMatcherImpl<const std::vector<int>&>;
TRAVEXOR_TEST_INSTANCE class ElementsAreMatcherImpl<const std::vector<double>&>;
TRAVEXOR_TEST_INSTANCE class ElementsAreMatcherImpl<const std::vector<std::wstring>&>;
// ElementsAre stores its arguments decayed, so wide literals of different lengths all arrive as
// const wchar_t*, and this one conversion to a matcher serves them.
TRAVEXOR_TEST_INSTANCE class MatcherCastImpl<const std::wstring&, const wchar_t*>;
TRAVEXOR_TEST_INSTANCE bool MatchPrintAndExplain(const std::string&, const Matcher<const std::string&>&,
                                                 MatchResultListener*);
TRAVEXOR_TEST_INSTANCE bool MatchPrintAndExplain(const std::vector<std::wstring>&,
                                                 const Matcher<const std::vector<std::wstring>&>&,
                                                 MatchResultListener*);
// ContainerPrinter is an ordinary struct with a template member, so the function is named here
// instead of the class.
TRAVEXOR_TEST_INSTANCE void ContainerPrinter::PrintValue(const std::vector<int>&, std::ostream*);
TRAVEXOR_TEST_INSTANCE void ContainerPrinter::PrintValue(const std::vector<double>&, std::ostream*);
TRAVEXOR_TEST_INSTANCE void ContainerPrinter::PrintValue(const std::vector<std::wstring>&, std::ostream*);

// EXPECT_DOUBLE_EQ calls this and tolerates a few units in the last place. EXPECT_EQ on doubles
// goes through EqHelper and compares exactly, hence the separate pair of doubles below.
TRAVEXOR_TEST_INSTANCE AssertionResult CmpHelperFloatingPointEQ<double>(const char*, const char*, double, double);

// What EXPECT_EQ, EXPECT_NE, EXPECT_LT and the others call for one pair of argument types.
#define TRAVEXOR_TEST_COMPARISONS(T1, T2)                                                                   \
  TRAVEXOR_TEST_INSTANCE AssertionResult EqHelper::Compare(const char*, const char*, const T1&, const T2&); \
  TRAVEXOR_TEST_INSTANCE AssertionResult CmpHelperNE(const char*, const char*, const T1&, const T2&);       \
  TRAVEXOR_TEST_INSTANCE AssertionResult CmpHelperLT(const char*, const char*, const T1&, const T2&);       \
  TRAVEXOR_TEST_INSTANCE AssertionResult CmpHelperLE(const char*, const char*, const T1&, const T2&);       \
  TRAVEXOR_TEST_INSTANCE AssertionResult CmpHelperGT(const char*, const char*, const T1&, const T2&);       \
  TRAVEXOR_TEST_INSTANCE AssertionResult CmpHelperGE(const char*, const char*, const T1&, const T2&);

// The order of a pair counts: (long, int) serves EXPECT_EQ(id, 3) but not EXPECT_EQ(3, id).
TRAVEXOR_TEST_COMPARISONS(int, int)
TRAVEXOR_TEST_COMPARISONS(long, int)
TRAVEXOR_TEST_COMPARISONS(long, long)
TRAVEXOR_TEST_COMPARISONS(unsigned, unsigned)
TRAVEXOR_TEST_COMPARISONS(unsigned long, unsigned)
TRAVEXOR_TEST_COMPARISONS(unsigned long, unsigned long)
TRAVEXOR_TEST_COMPARISONS(double, double)
TRAVEXOR_TEST_COMPARISONS(double, int)
TRAVEXOR_TEST_COMPARISONS(bool, bool)
TRAVEXOR_TEST_COMPARISONS(std::string, std::string)
TRAVEXOR_TEST_COMPARISONS(std::wstring, std::wstring)
#undef TRAVEXOR_TEST_COMPARISONS

}  // namespace internal
}  // namespace testing

#undef TRAVEXOR_TEST_INSTANCE
