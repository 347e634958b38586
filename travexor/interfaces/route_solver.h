/*
 * Exposes the route solver's settings as get/put pairs, one setting per call; getters answer
 * through an out pointer and the HRESULT tells whether it worked, so check it before using the
 * value.
 */
#pragma once

#include "platform/com/unknown.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// The settings of the route solver.
struct IRZRouteSolver : virtual IUnknown {
  // Callers built separately rely on this id for the exact method order and signatures below;
  // changing those under the same id breaks them.
  static constexpr Iid<IRZRouteSolver> kIid{"{584E3DC7-2ABB-4C52-A83F-28F2BE0B8A68}"};

  virtual HRESULT get_FindBestSequence(bool* find) = 0;
  virtual HRESULT put_FindBestSequence(bool find) = 0;
  virtual HRESULT get_PreserveFirstStop(bool* preserve) = 0;
  virtual HRESULT put_PreserveFirstStop(bool preserve) = 0;
  virtual HRESULT get_PreserveLastStop(bool* preserve) = 0;
  virtual HRESULT put_PreserveLastStop(bool preserve) = 0;
  virtual HRESULT get_UseTimeWindows(bool* use) = 0;
  virtual HRESULT put_UseTimeWindows(bool use) = 0;
  virtual HRESULT get_CreateTraversalResult(bool* create) = 0;
  virtual HRESULT put_CreateTraversalResult(bool create) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  // The flag is kept apart from the time, so no double has to stand for "no start time".
  virtual HRESULT get_UseStartTime(bool* use) = 0;
  virtual HRESULT put_UseStartTime(bool use) = 0;
  virtual HRESULT get_StartTime(double* time) = 0;
  virtual HRESULT put_StartTime(double time) = 0;
};

}  // namespace kovu
