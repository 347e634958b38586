#include "travexor/base/result.h"

#include <new>

namespace kovu {

struct RZResultT::ErrorBlock {
  uint64_t fields;
  std::vector<std::wstring> texts;
};

template <class Range>
uint64_t RZResultT::MakeErrorBlock(uint64_t fields, const Range& texts) {
  if (std::empty(texts)) return fields;
  try {
    return reinterpret_cast<uintptr_t>(new ErrorBlock{fields, std::vector<std::wstring>(texts.begin(), texts.end())}) +
           1;
  } catch (const std::bad_alloc&) {
    return RZResultT(E_UNEXPECTED).word_;
  }
}

RZResultT::RZResultT(Status status, Kind kind, uint32_t code, std::initializer_list<std::wstring_view> texts)
    : word_(MakeErrorBlock(Pack(status, kind, code), texts)) {}

RZResultT::RZResultT(const RZResultT& other) : word_(MakeErrorBlock(other.Fields(), other.Texts())) {}

RZResultT::~RZResultT() { delete Block(); }

HRESULT RZResultT::GetHResult() const {
  if (GetKind() == Kind::kHResult) return MakeHResult(Code());
  if (GetStatus() == Status::kSuccess) return S_OK;
  return GetStatus() == Status::kWarning ? S_FALSE : E_FAIL;
}

std::span<const std::wstring> RZResultT::Texts() const {
  return Block() ? std::span(Block()->texts) : std::span<const std::wstring>();
}

const RZResultT::ErrorBlock* RZResultT::Block() const {
  return word_ & 1 ? reinterpret_cast<const ErrorBlock*>(word_ - 1) : nullptr;
}

uint64_t RZResultT::Fields() const { return Block() ? Block()->fields : word_; }

}  // namespace kovu
