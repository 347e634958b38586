#pragma once

#include <mutex>

namespace kovu {

/// METIS draws its random numbers from one generator for the whole process, which it seeds on each call: calls from
/// several threads at once would disturb each other's sequence and give orders and parts that depend on timing. Every
/// caller of METIS in the process holds this lock for its call.
std::mutex& MetisLock();

}  // namespace kovu
