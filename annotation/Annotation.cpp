#include "annotation/Annotation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "annotation/ResultSink.h"
#include "annotation/ScoredTarget.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "annotation/WorkerPool.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"

namespace kestrin {

namespace {

// What the pool's threads are told: only whether to stop, which the calling
// thread passes on from the run's progress.
class StopFlagProgress : public SearchProgress {
 public:
  explicit StopFlagProgress(const std::atomic<bool>& stop) : m_stop(stop) {}
  void ShowStatus(const std::string&) override {}
  void Repaint() override {}
  ProgressRepaints ProgressPace() const override { return ProgressRepaints::None; }
  bool StopRequested() override { return m_stop.load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>& m_stop;
};

// What a source counts while it reads a batch ahead of the results handed
// over, kept to be shown when the run comes to wait for the batch's
// results: so the progress comes as with one thread, in order. Asked
// whether to stop, it asks the run's progress, on the same thread. A
// source counts its batches and shows no status text of its own.
class ProgressReplay : public SearchProgress {
 public:
  explicit ProgressReplay(SearchProgress& progress) : m_progress(progress) {}

  void ShowStatus(const std::string&) override {}
  void Repaint() override {}
  void ShowCount(const ProgressCount& count) override { m_counted.push_back(count); }
  ProgressRepaints ProgressPace() const override { return m_progress.ProgressPace(); }
  bool StopRequested() override { return m_progress.StopRequested(); }

  // Shows on the run's progress what was counted here, in order.
  void Replay() {
    for (const ProgressCount& count : m_counted) m_progress.ShowCount(count);
    m_counted.clear();
  }

 private:
  SearchProgress& m_progress;
  std::vector<ProgressCount> m_counted;
};

// A batch under way: as read, with every search of each of its targets
// once its chunks are done, and what the sinks prepared of them.
struct BatchInFlight {
  explicit BatchInFlight(SearchProgress& progress) : Shown(progress) {}

  ProgressReplay Shown;  // what the source counted while reading it
  TargetBatch Batch;
  std::vector<double> Targets;
  // Searches[i]: target i's searches, by isotope error, then ion type.
  std::vector<std::vector<TargetResult>> Searches;
  // Prepared[c][k]: what sink k prepared of chunk c, for a run without
  // isotopes.
  std::vector<std::vector<std::unique_ptr<PreparedPart>>> Prepared;
  // The chunks still searching; the one that ends the batch's searches
  // scores it, with isotopes.
  std::atomic<std::size_t> ChunksSearching = 0;
  std::vector<ScoredTarget> Scored;
  std::vector<std::unique_ptr<PreparedPart>> ScoredPrepared;  // by sink
  std::size_t ChunksLeft = 0;                                 // to hand over
  // The pool's thread that finished the batch's searches, which made most
  // of what it holds.
  std::optional<unsigned> SearchedOn;

  // Targets from - to, with their searches.
  ResultPart SearchedPart(std::size_t from, std::size_t to) const {
    return {std::span(Batch.Targets).subspan(from, to - from),
            std::span(Searches).subspan(from, to - from),
            {}};
  }
  ResultPart ScoredPart() const { return {Batch.Targets, {}, Scored}; }
};

// Batches handed back, once the sinks have them, to the pool's thread that
// finished them, which frees them as it takes its next chunk. Memory freed
// on another thread than the one that allocated it takes the lock of that
// thread's arena in glibc's allocator: batches freed on any thread waited
// on those locks for a tenth of a run with isotopes on eight threads.
class GivenBack {
 public:
  explicit GivenBack(unsigned threads) : m_threads(threads) {}

  void Hand(unsigned thread, std::shared_ptr<BatchInFlight> batch) {
    Thread& to = m_threads[thread];
    const std::lock_guard lock(to.Guard);
    to.Batches.push_back(std::move(batch));
  }

  // On the pool's thread `thread`: frees what was handed back to it.
  void Free(unsigned thread) {
    Thread& own = m_threads[thread];
    std::vector<std::shared_ptr<BatchInFlight>> batches;
    {
      const std::lock_guard lock(own.Guard);
      batches.swap(own.Batches);
    }
  }

 private:
  struct Thread {
    std::mutex Guard;
    std::vector<std::shared_ptr<BatchInFlight>> Batches;
  };
  std::vector<Thread> m_threads;
};

// Reads a source's batches on a thread of its own, a few ahead of the
// run, which takes them in their order: the run's thread then only hands
// the batches to the pool and the results to the sinks. What the source
// shows goes to each batch's replay; whether to stop, it asks the run's
// progress from the reading thread.
class BatchReader {
 public:
  struct Read {
    std::shared_ptr<BatchInFlight> Batch;
    bool AnyLeft = false;
    std::exception_ptr Error;  // what NextBatch threw, which ends the reading
  };

  BatchReader(TargetSource& source, SearchProgress& progress)
      : m_source(source), m_progress(progress), m_thread([this] { ReadAll(); }) {}
  // Waits for a read under way to end.
  ~BatchReader() {
    {
      const std::lock_guard lock(m_guard);
      m_quit = true;
    }
    m_changed.notify_all();
  }
  BatchReader(const BatchReader&) = delete;
  BatchReader& operator=(const BatchReader&) = delete;

  // The next batch read, waiting for it. Not called again after one with
  // no batch left or with an error.
  Read Next() {
    std::unique_lock lock(m_guard);
    m_changed.wait(lock, [&] { return !m_read.empty(); });
    Read read = std::move(m_read.front());
    m_read.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return read;
  }

 private:
  // Batches of a spectrum each are small; a few ahead keep the reading
  // going while the run's thread hands results over.
  static constexpr std::size_t BatchesAhead = 8;

  void ReadAll() {
    while (true) {
      {
        std::unique_lock lock(m_guard);
        m_changed.wait(lock, [&] { return m_quit || m_read.size() < BatchesAhead; });
        if (m_quit) return;
      }
      Read read;
      read.Batch = std::make_shared<BatchInFlight>(m_progress);
      try {
        read.AnyLeft = m_source.NextBatch(read.Batch->Batch, read.Batch->Shown);
      } catch (...) {
        read.Error = std::current_exception();
      }
      const bool last = !read.AnyLeft || read.Error;
      {
        const std::lock_guard lock(m_guard);
        m_read.push_back(std::move(read));
      }
      m_changed.notify_all();
      if (last) return;
    }
  }

  TargetSource& m_source;
  SearchProgress& m_progress;
  std::mutex m_guard;  // over m_read and m_quit
  std::condition_variable m_changed;
  std::deque<Read> m_read;
  bool m_quit = false;
  std::jthread m_thread;  // last, so that it starts with the rest in place and ends first
};

// Targets from - to of one batch, searched as one job.
struct Chunk {
  std::shared_ptr<BatchInFlight> Batch;
  std::size_t From = 0;
  std::size_t To = 0;
  std::future<bool> Searched;
};

// One Annotate: its batches read, searched on the pool in chunks and
// handed to the sinks in order.
class AnnotationPipeline {
 public:
  AnnotationPipeline(const AnnotationRequest& request, TargetSource& source,
                     const std::vector<ResultSink*>& sinks, SearchProgress& progress,
                     const RunTuning& tuning)
      : m_request(request),
        m_source(source),
        m_sinks(sinks),
        m_progress(progress),
        m_searcher(request.Form, request.Settings, request.TargetTolerance, request.Ions),
        m_pool(tuning.Threads),
        m_givenBack(m_pool.Concurrency()),
        m_workerProgress(m_stop),
        // With one thread a batch is searched and handed over before the
        // next is read, as it always was; with more, a few chunks wait
        // searched so that no thread idles while one is handed over, or
        // while the chunk the run waits for is still scored: with isotopes a
        // batch's chunk takes several times as long as without, and one more
        // chunk than threads left threads idle for a tenth of the run.
        m_chunksAhead(m_pool.Concurrency() == 1 ? 1 : 2 * m_pool.Concurrency()) {
    if (request.Isotopes) {
      m_scorer.emplace(*request.Isotopes, request.TargetTolerance,
                       request.Ions.empty() ? IonMz::OfFormCharge : IonMz::OfIonType,
                       request.Settings, request.Ions.size(), m_pool.Concurrency());
    }
    if (m_pool.Concurrency() > 1 && source.ReadsApart()) m_reader.emplace(source, progress);
  }

  ~AnnotationPipeline() {
    // A failure leaves chunks running: they are told to stop and waited
    // for, since they refer to this run; so is a read under way.
    m_reader.reset();
    m_stop = true;
    for (Chunk& chunk : m_chunks) {
      if (chunk.Searched.valid()) chunk.Searched.wait();
    }
  }

  AnnotationOutcome Annotate() {
    bool sourceDone = false;
    while (true) {
      while (m_chunks.size() < m_chunksAhead && !sourceDone) {
        if (!SubmitChunk()) sourceDone = !ReadBatch();
      }
      if (m_stop) return AnnotationOutcome::Stopped;
      if (m_chunks.empty()) break;
      if (!HandOverFirstChunk()) return AnnotationOutcome::Stopped;
    }
    if (m_lastShown) m_lastShown->Replay();
    m_progress.ShowStatus("");
    m_source.CheckSomethingSearched();
    return m_anyAtCapacity ? AnnotationOutcome::SomeAtCapacity : AnnotationOutcome::Complete;
  }

 private:
  // A batch's searches run in chunks of one pass each, so that chunking
  // changes none of the one-pass search's passes.
  std::size_t ChunkTargets() const { return m_searcher.TargetsPerPass(); }

  // Asks whether to stop, then reads the next batch; false when none is
  // left or the run stops.
  bool ReadBatch() {
    if (m_progress.StopRequested()) {
      m_stop = true;
      return false;
    }
    std::shared_ptr<BatchInFlight> read;
    bool anyLeft = false;
    // The error ends the run: what the batches read so far counted comes
    // before it, as with one thread.
    const auto replayBefore = [&] {
      for (const Chunk& chunk : m_chunks) chunk.Batch->Shown.Replay();
      read->Shown.Replay();
    };
    if (m_reader) {
      BatchReader::Read next = m_reader->Next();
      read = std::move(next.Batch);
      anyLeft = next.AnyLeft;
      if (next.Error) {
        replayBefore();
        std::rethrow_exception(next.Error);
      }
    } else {
      read = std::make_shared<BatchInFlight>(m_progress);
      // With one thread every batch is handed over before the next is read,
      // so the source may show its progress as it reads.
      SearchProgress& shown = m_pool.Concurrency() == 1 ? m_progress : read->Shown;
      try {
        anyLeft = m_source.NextBatch(read->Batch, shown);
      } catch (...) {
        replayBefore();
        throw;
      }
    }
    if (!anyLeft) {
      m_lastShown.emplace(std::move(read->Shown));
      return false;
    }
    for (const Target& target : read->Batch.Targets) read->Targets.push_back(target.Mz);
    read->Searches.resize(read->Targets.size());
    // A batch without targets is one empty chunk, so that its end reaches
    // the sinks in its turn.
    const std::size_t chunkTargets = ChunkTargets();
    read->ChunksLeft =
        std::max<std::size_t>((read->Targets.size() + chunkTargets - 1) / chunkTargets, 1);
    read->ChunksSearching = read->ChunksLeft;
    if (!m_scorer) read->Prepared.resize(read->ChunksLeft);
    m_reading = std::move(read);
    return true;
  }

  // Submits the next chunk of the batch read last; false when it has none
  // left.
  bool SubmitChunk() {
    if (!m_reading) return false;
    Chunk chunk;
    chunk.Batch = m_reading;
    chunk.From = m_nextTarget;
    chunk.To = std::min(m_reading->Targets.size(), m_nextTarget + ChunkTargets());
    m_nextTarget = chunk.To;
    if (m_nextTarget == m_reading->Targets.size()) {
      m_reading.reset();
      m_nextTarget = 0;
    }
    SearchProgress& progress = m_pool.Concurrency() == 1 ? m_progress : m_workerProgress;
    chunk.Searched = m_pool.Submit([this, batch = chunk.Batch, from = chunk.From, to = chunk.To,
                                    &progress] { return SearchChunk(*batch, from, to, progress); });
    m_chunks.push_back(std::move(chunk));
    return true;
  }

  bool SearchChunk(BatchInFlight& batch, std::size_t from, std::size_t to,
                   SearchProgress& progress) const {
    // (With one thread a chunk runs on the run's own, whatever pool that
    // may belong to.)
    const std::optional<unsigned> thread =
        m_pool.Concurrency() > 1 ? WorkerPool::CurrentThread() : std::nullopt;
    if (thread) m_givenBack.Free(*thread);
    m_source.CompleteTargets(std::span(batch.Batch.Targets).subspan(from, to - from));
    const std::vector<double> targets(batch.Targets.begin() + static_cast<std::ptrdiff_t>(from),
                                      batch.Targets.begin() + static_cast<std::ptrdiff_t>(to));
    const int isotopeErrors = m_request.Isotopes ? m_request.Isotopes->IsotopeErrors : 0;
    const std::size_t searchesPerTarget = std::max<std::size_t>(m_request.Ions.size(), 1) *
                                          static_cast<std::size_t>(isotopeErrors + 1);
    for (std::size_t i = from; i < to; ++i) batch.Searches[i].reserve(searchesPerTarget);
    for (int isotope = 0; isotope <= isotopeErrors; ++isotope) {
      const bool searched = m_searcher.SearchAround(
          targets, progress,
          [&](std::size_t i, TargetResult& result) {
            batch.Searches[from + i].push_back(std::move(result));
          },
          isotope);
      if (!searched) return false;
    }
    // The thread whose chunk of the batch ends its searches scores it, with
    // isotopes, and is handed it back to free.
    const bool lastSearched = batch.ChunksSearching.fetch_sub(1) == 1;
    if (lastSearched) batch.SearchedOn = thread;
    if (m_scorer) {
      // Scoring looks at the whole batch, so it waits for its last chunk.
      if (lastSearched) {
        batch.Scored = m_scorer->Score(batch.Batch, std::move(batch.Searches), thread);
        batch.ScoredPrepared = PrepareSinks(batch.ScoredPart());
      }
      return true;
    }
    // What the sinks take of the chunk is made here too, beside the
    // searches of the other chunks, rather than on the run's thread.
    batch.Prepared[from / ChunkTargets()] = PrepareSinks(batch.SearchedPart(from, to));
    return true;
  }

  std::vector<std::unique_ptr<PreparedPart>> PrepareSinks(const ResultPart& part) const {
    std::vector<std::unique_ptr<PreparedPart>> prepared;
    prepared.reserve(m_sinks.size());
    for (const ResultSink* sink : m_sinks) prepared.push_back(sink->Prepare(part));
    return prepared;
  }

  // Hands the part to every sink, with what each prepared of it.
  void AddToSinks(const ResultPart& part,
                  const std::vector<std::unique_ptr<PreparedPart>>& prepared) {
    for (std::size_t k = 0; k < m_sinks.size(); ++k) m_sinks[k]->Add(part, prepared[k].get());
  }

  void NoteCapacity(const std::vector<TargetResult>& searches) {
    for (const TargetResult& search : searches) {
      if (search.Outcome == SearchOutcome::StoppedAtCapacity) m_anyAtCapacity = true;
    }
  }

  // Waits for the first chunk, asking the progress whether to stop
  // meanwhile, and hands its results over; false when the run stops.
  bool HandOverFirstChunk() {
    Chunk& chunk = m_chunks.front();
    // The source's progress for a batch shows while the run waits for it,
    // as with one thread it shows while the batch is searched.
    chunk.Batch->Shown.Replay();
    while (chunk.Searched.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      if (m_progress.StopRequested()) m_stop = true;
    }
    const bool searched = chunk.Searched.get();
    if (!searched || m_stop) return false;
    std::shared_ptr<BatchInFlight> read = chunk.Batch;
    const std::size_t from = chunk.From;
    const std::size_t to = chunk.To;
    m_chunks.pop_front();
    // One count per target, however many searches it has.
    if (const std::size_t counted = read->Batch.CountedTargets) {
      for (std::size_t i = from; i < to; ++i) {
        m_progress.ShowCount({ProgressUnit::Targets, i + 1, counted});
      }
    }
    if (!m_scorer) {
      for (std::size_t i = from; i < to; ++i) NoteCapacity(read->Searches[i]);
      AddToSinks(read->SearchedPart(from, to), read->Prepared[from / ChunkTargets()]);
    }
    if (--read->ChunksLeft > 0) return true;
    if (m_scorer) {
      for (const ScoredTarget& scored : read->Scored) NoteCapacity(scored.Searches);
      AddToSinks(read->ScoredPart(), read->ScoredPrepared);
    }
    for (ResultSink* sink : m_sinks) sink->EndBatch();
    // The batch's searches and what the sinks made of them were made on the
    // pool's threads, and are given back there, sparing this thread, which
    // reads and writes for all of them.
    if (const std::optional<unsigned> thread = read->SearchedOn) {
      m_givenBack.Hand(*thread, std::move(read));
    }
    return true;
  }

  const AnnotationRequest& m_request;
  TargetSource& m_source;
  const std::vector<ResultSink*>& m_sinks;
  SearchProgress& m_progress;
  TargetSearcher m_searcher;
  // One for the run, which scores batches on many threads at once and keeps
  // the envelopes met once for all of them.
  mutable std::optional<IsotopeScorer> m_scorer;
  std::atomic<bool> m_stop = false;
  WorkerPool m_pool;
  mutable GivenBack m_givenBack;
  StopFlagProgress m_workerProgress;
  std::size_t m_chunksAhead;
  // The batch read last while chunks of it are left to submit, and its
  // first target not yet submitted.
  std::shared_ptr<BatchInFlight> m_reading;
  std::size_t m_nextTarget = 0;
  // What the source showed in the read that found no batch left.
  std::optional<ProgressReplay> m_lastShown;
  std::deque<Chunk> m_chunks;  // submitted, in order, not yet handed over
  bool m_anyAtCapacity = false;
  // Reads the batches ahead, on many threads from a source that allows it.
  std::optional<BatchReader> m_reader;
};

}  // namespace

AnnotationOutcome Annotate(const AnnotationRequest& request, TargetSource& source,
                           const std::vector<ResultSink*>& sinks, SearchProgress& progress,
                           const RunTuning& tuning) {
  AnnotationPipeline pipeline(request, source, sinks, progress, tuning);
  return pipeline.Annotate();
}

}  // namespace kestrin
