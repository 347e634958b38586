/*
 * Decodes a set of distinct texts in batches on several threads. The texts are sorted and cut into
 * spans, and workers draw batch numbers from a shared counter until none is left, a cancel is seen
 * or an error stops them. A batch opens its own network and gathers results privately, taking the
 * shared lock once to merge them. The calling thread works too, then joins the others and passes
 * on the first error.
 */
#include "travexor/traffic/openlr/decode/decode_workers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/framework/usable_cpus.h"
#include "platform/network/network_dataset.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/decode/data_access.h"
#include "travexor/traffic/openlr/decode/decode_output.h"
#include "travexor/traffic/openlr/decode/location_decoder.h"

namespace kovu::openlr {
namespace {

constexpr uint32_t kWorkersWithoutAllCores = 4;
// Each batch opens the network and builds its coverage, so it should not be smaller than this.
constexpr size_t kMinBatchSize = 1000;

/// The results of all workers, appended to once per batch.
struct SharedResults {
  DecodeResults results;
  std::mutex lock;
};

// A match limit outranks every other setting, and the environment variable outranks
// `thread_count`. Text in the variable that is not a number throws before a thread is started.
uint32_t WorkerCount(const DecodeSettings& settings) {
  if (settings.limit >= 1) return 1;  // the count of matches is read without a lock
  int64_t workers = 0;
  if (const char* configured = std::getenv("BUILD_OPENLR_CACHE_THREAD_COUNT")) {
    workers = ReadDecimalInt(configured);
  } else if (settings.thread_count) {
    workers = *settings.thread_count;
  } else {
    workers = settings.use_all_cores ? UsableCpuCount() : kWorkersWithoutAllCores;
  }
  // Never 0, since PlanDecodeWorkers divides by it.
  return static_cast<uint32_t>(std::max<int64_t>(workers, 1));
}

void DecodeBatch(std::span<const std::string> batch, const DecodeSettings& settings, SharedResults& shared) {
  ThrowIfCanceled(settings.cancellation);
  // Comes before the network is opened, so batches left over once the limit is reached cost almost
  // nothing.
  if (settings.limit >= 1 && shared.results.decoded.size() >= static_cast<size_t>(settings.limit)) return;

  Ref<NetworkDataset> network;
  try {
    network = OpenNetworkDataset(settings.network_path);
  } catch (const std::exception&) {
    throw Exception(ErrorCode::kUnexpected);
  }
  if (!network) throw Exception(ErrorCode::kUnexpected);
  auto access = std::make_shared<DataAccess>(network, settings.service_config);
  NetworkCoverage coverage{.extent = settings.extent,
                           .raster = BuildCoverageRaster(*network, settings.stored_coverage)};
  LocationDecoder decoder(access, std::move(coverage));

  DecodeOutputInMemory output;
  for (const std::string& text : batch) {
    if (IsCanceled(settings.cancellation)) break;
    decoder.Decode(text, output);
    // Merged matches and those of this batch count together: with a limit of 10 and 7 merged, the
    // third match here ends the batch.
    if (settings.limit >= 1 &&
        shared.results.decoded.size() + output.decoded.size() >= static_cast<size_t>(settings.limit)) {
      break;
    }
  }

  // Taken only after decoding, so workers wait for each other just during the merge. A batch cut
  // short by a cancel still merges what it has.
  const std::scoped_lock lock(shared.lock);
  DecodeResults& results = shared.results;
  results.decoded.insert(results.decoded.end(), std::make_move_iterator(output.decoded.begin()),
                         std::make_move_iterator(output.decoded.end()));
  results.failed.insert(results.failed.end(), std::make_move_iterator(output.failed.begin()),
                        std::make_move_iterator(output.failed.end()));
  results.outside_extent += output.stat.outside_extent;
}

}  // namespace

DecodePlan PlanDecodeWorkers(const DecodeSettings& settings, size_t text_count) {
  DecodePlan plan{.workers = WorkerCount(settings)};
  const auto per_worker = static_cast<size_t>(std::ceil(static_cast<double>(text_count) / plan.workers));
  const size_t chunk = std::max<uint64_t>(settings.chunk_size, 1);
  // With 4 workers and chunks of 10000, 10000 texts give batches of 2500, 1200 texts give 1000
  // instead of 300, and 100000 texts give 10000. A chunk size below 1000 wins over the minimum.
  // The result is at least 1, without which the loop that cuts the batches would not advance.
  plan.batch_size = per_worker <= chunk ? std::min(std::max(per_worker, kMinBatchSize), chunk) : chunk;
  return plan;
}

DecodeResults RunDecodeWorkers(const DecodeSettings& settings, const std::deque<std::string>& texts) {
  std::vector<std::string> distinct(texts.begin(), texts.end());
  // Sorting brings equal texts together, as std::unique removes only neighbours. The batches point
  // into this vector, so it must not change after they are cut.
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

  const DecodePlan plan = PlanDecodeWorkers(settings, distinct.size());
  std::vector<std::span<const std::string>> batches;
  for (size_t begin = 0; begin < distinct.size(); begin += plan.batch_size) {
    batches.emplace_back(distinct.data() + begin, std::min(plan.batch_size, distinct.size() - begin));
  }

  SharedResults shared;
  shared.results.decoded.reserve(distinct.size());
  shared.results.failed.reserve(distinct.size());
  std::atomic<size_t> next_batch = 0;
  std::atomic<bool> stopped = false;
  std::exception_ptr failure;
  std::mutex failure_lock;

  const auto work = [&] {
    while (!stopped) {
      // A cancel posts no further batch; those already taken finish or stop at their next location.
      if (IsCanceled(settings.cancellation)) break;
      // The atomic increment gives each batch to exactly one worker.
      const size_t batch = next_batch++;
      if (batch >= batches.size()) break;
      try {
        DecodeBatch(batches[batch], settings, shared);
      } catch (const Exception& error) {
        // A cancel is not kept as a failure; the loop polls the token again.
        if (error.code() == ErrorCode::kCanceled) continue;
        const std::scoped_lock lock(failure_lock);
        // The first error is the one reported; later ones are dropped. Batches under way on other
        // threads still run to their end.
        if (!failure) failure = std::current_exception();
        stopped = true;
      } catch (...) {
        const std::scoped_lock lock(failure_lock);
        if (!failure) failure = std::current_exception();
        stopped = true;
      }
    }
  };
  const size_t thread_count = std::min<size_t>(plan.workers, batches.size());
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is itself a worker, and never makes more threads than
  // there are batches.
  for (size_t i = 1; i < thread_count; ++i) threads.emplace_back(work);
  if (thread_count > 0) work();
  for (std::thread& thread : threads) thread.join();
  // Read without the lock, which is sound once all threads are joined.
  if (failure) std::rethrow_exception(failure);
  return std::move(shared.results);
}

// As with std::stoi, leading white space and anything after the digits are ignored, so "8 cores"
// reads as 8.
int ReadDecimalInt(const char* text) {
  try {
    return std::stoi(text);
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument("invalid stoi argument");
  } catch (const std::out_of_range&) {
    throw std::out_of_range("stoi argument out of range");
  }
}

}  // namespace kovu::openlr
