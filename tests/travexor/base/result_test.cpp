/*
 * Checks how a result packs into one 64-bit word and how a message result maps to an HRESULT.
 */
#include "travexor/base/result.h"

#include <gtest/gtest.h>

namespace kovu {
namespace {

TEST(RZResult, PacksAnHResult) {
  EXPECT_EQ(RZResultT(S_OK).Word(), 0u);
  // The upper half is the HRESULT 0x80004005, the lower half the status: 0x100 here, 0x200 for
  // S_FALSE.
  EXPECT_EQ(RZResultT(E_FAIL).Word(), 0x8000400500000100u);
  EXPECT_EQ(RZResultT(S_FALSE).Word(), 0x0000000100000200u);
  EXPECT_EQ(RZResultT(7).GetHResult(), 7);
}

TEST(RZResult, AMessageAnswersByItsStatusAndACopyOwnsItsTexts) {
  RZResultT error = RZResultT::FromError({30212, L"Streets"});
  const RZResultT copy = error;
  // Overwriting the original proves that the copy shares no texts with it.
  error = {RZResultT::Status::kWarning, RZResultT::Kind::kResourceMessage, 4433};
  EXPECT_EQ(error.GetHResult(), S_FALSE);
  EXPECT_EQ(copy.GetHResult(), E_FAIL);
  EXPECT_EQ(copy.Code(), 30212u);
  ASSERT_EQ(copy.Texts().size(), 1u);
  EXPECT_EQ(copy.Texts()[0], L"Streets");
}

}  // namespace
}  // namespace kovu
