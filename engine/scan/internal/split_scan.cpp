#include "engine/scan/internal/split_scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/scan/internal/line_walk.h"
#include "engine/scan/procedure_finder.h"
#include "engine/sort/ordering.h"
#include "platform/worker_threads.h"

namespace bastidy {

namespace {

constexpr char kEndMark = 0x1A;  // Ctrl+Z

// The answers that are true for a notable line.
enum : uint8_t {
  kHeader = 1,
  kHeaderEnds = 2,
  kEnds = 4,
  kMayDefault = 8,
};

// The bytes a chunk may have before its last line start: so that a notable
// line's place and number in its chunk fit in 32 bits.
constexpr size_t kLongestChunk = size_t{1} << 30;

// A line the finder must meet, with what LineFacts said of it, in 12 bytes:
// a large source has a few of them per procedure.
struct NotableLine {
  uint32_t offset;  // of its start, from the chunk's start
  uint32_t number;  // in its chunk, from 1
  uint16_t length;  // at most one past the longest a line may be
  // and, in bits 4-5, the size of its line end (0-2); in bits 6-7 a header
  // line's LeadBefore
  uint8_t answers;
  ConditionalLine conditional;

  static constexpr int kLineEndShift = 4;
  static constexpr int kLeadShift = 6;
  size_t LineEndSize() const { return (answers >> kLineEndShift) & 3; }

  static_assert(kMaxLineLength + 1 <= UINT16_MAX);

  bool IsHeader(std::string_view) const { return (answers & kHeader) != 0; }
  bool HeaderEnds(std::string_view) const { return (answers & kHeaderEnds) != 0; }
  bool Ends(std::string_view) const { return (answers & kEnds) != 0; }
  ConditionalLine Conditional(std::string_view) const { return conditional; }
  bool MayDefault() const { return (answers & kMayDefault) != 0; }
  uint8_t LeadBefore(std::string_view, size_t, LineEnd) const { return answers >> kLeadShift; }
  // Only asked when comments are kept, which this scan never is.
  bool IsComment(std::string_view) const { return false; }
};

// A list whose capacity is a slice of one block of storage shared by all
// chunks (see ChunksOf); past that capacity it goes on in a vector of its
// own.
template <typename T>
class ChunkList {
 public:
  ChunkList() = default;
  // A copy would share the storage.
  ChunkList(const ChunkList&) = delete;
  ChunkList& operator=(const ChunkList&) = delete;
  ChunkList(ChunkList&&) noexcept = default;
  ChunkList& operator=(ChunkList&&) noexcept = default;

  void GiveStorage(T* storage, size_t capacity) {
    storage_ = storage;
    capacity_ = capacity;
  }
  void push_back(const T& item) {
    if (size_ < capacity_) {
      std::construct_at(storage_ + size_++, item);
    } else {
      Spill(item);
    }
  }
  size_t size() const { return spilled_.empty() ? size_ : spilled_.size(); }
  const T* begin() const { return spilled_.empty() ? storage_ : spilled_.data(); }
  const T* end() const { return begin() + size(); }

 private:
  void Spill(const T& item) {
    if (spilled_.empty()) spilled_.assign(storage_, storage_ + size_);
    spilled_.push_back(item);
  }

  T* storage_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  std::vector<T> spilled_;
};

// Memory for items of a type that needs no destructor, none of it touched
// until an item is put there.
struct FreeStorage {
  void operator()(void* storage) const { ::operator delete(storage); }
};
template <typename T>
using Storage = std::unique_ptr<T, FreeStorage>;

template <typename T>
Storage<T> StorageFor(size_t count) {
  static_assert(std::is_trivially_destructible_v<T>);
  return Storage<T>(static_cast<T*>(::operator new(count * sizeof(T))));
}

struct Chunk {
  // Where the chunk was cut, until it is walked; from then on its first
  // and last line start past the cuts (the text's start and end stay).
  size_t from = 0;
  size_t to = 0;
  bool endMark = false;  // the text ends at `to`, where its end mark stands
  int64_t lines = 0;
  int64_t nonEmptyLines = 0;
  LineEndCounts lineEnds;
  ChunkList<NotableLine> notable;
  // For each notable header line, in turn, the head of its sort key.
  ChunkList<SortKeyHead> sortKeyHeads;
};

// The chunks of a text, and the storage their lists take.
struct Chunks {
  std::vector<Chunk> list;
  Storage<NotableLine> notableStorage;
  Storage<SortKeyHead> sortKeyHeadStorage;
};

// The first line start after the line end at or after `at`, or the text's
// end.
size_t LineStartFrom(std::string_view text, size_t at) {
  const char* end = std::find_if(text.data() + at, text.data() + text.size(),
                                 [](char c) { return c == '\r' || c == '\n'; });
  if (end == text.data() + text.size()) return text.size();
  return NextLineStart(text, static_cast<size_t>(end - text.data()));
}

// With `textUnsure`, the text may still hold its end mark: the chunk
// then ends where one stands; and in a Unix file whether the chunk holds
// a CR is noted.
void WalkChunk(std::string_view text, LineEnd lineEnd, bool textUnsure, Chunk& chunk) {
  // The line starts that follow the cuts, found here rather than before
  // the walk: each is a page fault, which the walking threads share out.
  // The chunk on each side of a cut finds the same line start.
  if (chunk.from != 0) chunk.from = LineStartFrom(text, chunk.from - 1);
  if (chunk.to != text.size()) chunk.to = LineStartFrom(text, chunk.to - 1);
  if (textUnsure) {
    if (const void* mark = std::memchr(text.data() + chunk.from, kEndMark, chunk.to - chunk.from)) {
      chunk.to = static_cast<size_t>(static_cast<const char*>(mark) - text.data());
      chunk.endMark = true;
      text = text.substr(0, chunk.to);
    }
  }
  ChunkList<NotableLine>& notable = chunk.notable;
  // The last line noted only for its line end: up to the next line noted
  // for another reason, more such lines change nothing (the procedure they
  // lie in, if any, is rewritten already), so they are not noted.
  bool lineEndNoted = false;
  const LineCounts counts = ForEachNotableLine(
      text, chunk.from, chunk.to,
      [&](int64_t number, size_t start, size_t end, size_t next, const LineFacts& facts)
          __attribute__((always_inline)) {
            const std::string_view line(text.data() + start, end - start);
            uint8_t answers = facts.MayDefault() ? kMayDefault : 0;
            if (facts.IsHeader(line)) {
              answers |= kHeader | static_cast<uint8_t>(LeadBefore(text, start, lineEnd)
                                                        << NotableLine::kLeadShift);
              chunk.sortKeyHeads.push_back(SortKeyHeadOf(line, text.size() - start));
              if (facts.HeaderEnds(line)) answers |= kHeaderEnds;
            }
            if (facts.Ends(line)) answers |= kEnds;
            const ConditionalLine conditional = facts.Conditional(line);
            const bool meaningful = answers != 0 || conditional != ConditionalLine::kNone ||
                                    line.size() > kMaxLineLength;
            const bool noLineEnd = next == end;
            if (meaningful || (noLineEnd && !lineEndNoted)) {
              lineEndNoted = !meaningful;
              // The finder stops at a line too long before it looks
              // at its length again.
              const auto length = static_cast<uint16_t>(std::min(line.size(), kMaxLineLength + 1));
              const auto lineEnd = static_cast<uint8_t>((next - end) << NotableLine::kLineEndShift);
              notable.push_back({static_cast<uint32_t>(start - chunk.from),
                                 static_cast<uint32_t>(number), length,
                                 static_cast<uint8_t>(answers | lineEnd), conditional});
            }
          });
  chunk.lines = counts.lines;
  chunk.nonEmptyLines = counts.nonEmpty;
  chunk.lineEnds = counts.lineEnds;
}

// Chunks of about `chunkBytes` each, cut every `chunkBytes`; each
// runs from the first line start at or after its cut to the one at or after
// the next (WalkChunk), so a line far longer than that leaves some empty.
Chunks ChunksOf(std::string_view text, size_t chunkBytes) {
  Chunks chunks;
  const size_t step = std::min(chunkBytes == 0 ? text.size() : chunkBytes, kLongestChunk);
  for (size_t from = 0; from < text.size(); from += std::min(step, text.size() - from)) {
    chunks.list.push_back(
        {from, from + std::min(step, text.size() - from), false, 0, 0, {}, {}, {}});
  }
  // Capacity, taken here, for twice the notable lines and four times the
  // header lines of a typical source (about four and one per KB: the header
  // lines of a chunk of short procedures ran past twice), so that a chunk
  // seldom needs more: the first memory a walking thread asks for makes the
  // C library set up an arena of its own for that thread, and the mmap and
  // mprotect that do so hold up every other thread's page faults on the
  // source meanwhile. It is one block for all chunks: a request for each
  // chunk costs this thread, which all the others wait for, more than the
  // one block. Storage not used is never touched.
  const auto notableCapacityOf = [](const Chunk& chunk) { return (chunk.to - chunk.from) / 128; };
  const auto sortKeyHeadCapacityOf = [](const Chunk& chunk) {
    return (chunk.to - chunk.from) / 256;
  };
  size_t notable = 0;
  size_t sortKeyHeads = 0;
  for (const Chunk& chunk : chunks.list) {
    notable += notableCapacityOf(chunk);
    sortKeyHeads += sortKeyHeadCapacityOf(chunk);
  }
  chunks.notableStorage = StorageFor<NotableLine>(notable);
  chunks.sortKeyHeadStorage = StorageFor<SortKeyHead>(sortKeyHeads);
  NotableLine* notableStorage = chunks.notableStorage.get();
  SortKeyHead* sortKeyHeadStorage = chunks.sortKeyHeadStorage.get();
  for (Chunk& chunk : chunks.list) {
    chunk.notable.GiveStorage(notableStorage, notableCapacityOf(chunk));
    chunk.sortKeyHeads.GiveStorage(sortKeyHeadStorage, sortKeyHeadCapacityOf(chunk));
    notableStorage += notableCapacityOf(chunk);
    sortKeyHeadStorage += sortKeyHeadCapacityOf(chunk);
  }
  return chunks;
}

// The notable lines of walked chunks, taken through the finder in file
// order with their line numbers in the file.
class InOrderPass {
 public:
  InOrderPass(SourceScan& scan, size_t chunks)
      : scan_(scan), chunks_(chunks), finder_(scan, false) {}

  void Take(const Chunk& chunk) {
    if (scan_.procedures.capacity() == 0) {
      // As many header lines in every chunk as in the first, and some;
      // but no more than the capacity the chunks took for sort key heads.
      const size_t expected =
          std::min((chunk.sortKeyHeads.size() + 1) * chunks_ / 4 * 5, scan_.text.size() / 256 + 16);
      scan_.procedures.reserve(expected);
      scan_.sortKeyHeads.reserve(expected);
    }
    auto sortKeyHead = chunk.sortKeyHeads.begin();
    for (const NotableLine& line : chunk.notable) {
      const size_t start = chunk.from + line.offset;
      const size_t end = start + line.length;
      const size_t procedures = scan_.procedures.size();
      finder_.Line(linesBefore_ + line.number, start, end, end + line.LineEndSize(), line);
      if ((line.answers & kHeader) != 0) {
        // Not every header line opens a procedure to move: one inside a
        // body, or in a conditional block, does not.
        if (scan_.procedures.size() > procedures) scan_.sortKeyHeads.push_back(*sortKeyHead);
        ++sortKeyHead;
      }
    }
    linesBefore_ += chunk.lines;
    nonEmptyLines_ += chunk.nonEmptyLines;
    scan_.lineEndCounts.crLf += chunk.lineEnds.crLf;
    scan_.lineEndCounts.cr += chunk.lineEnds.cr;
    scan_.lineEndCounts.lf += chunk.lineEnds.lf;
  }

  void Finish() { finder_.Finish(nonEmptyLines_); }

 private:
  SourceScan& scan_;
  const size_t chunks_;
  ProcedureFinder finder_;
  int64_t linesBefore_ = 0;
  int64_t nonEmptyLines_ = 0;
};

// Walks every chunk on up to `threads` threads, the calling one among
// them, and takes the chunks through `pass` in file order on the
// calling thread: each as soon as it and every chunk before it are
// walked, up to the chunk that holds the end mark. The calling thread
// does so between the workers it starts, and then walks chunks itself
// while the next one is not walked yet, so the pass is mostly done when
// the last chunk is. A walk's exception on any thread is raised by Run
// once all are done; then the pass's.
class ChunkWalk {
 public:
  ChunkWalk(std::string_view text, LineEnd lineEnd, bool textUnsure, std::vector<Chunk>& chunks,
            InOrderPass& pass)
      : text_(text),
        lineEnd_(lineEnd),
        textUnsure_(textUnsure),
        chunks_(chunks),
        count_(chunks.size()),
        walked_(new std::atomic<bool>[chunks.size()]),
        pass_(pass) {
    for (size_t i = 0; i < count_; ++i) walked_[i].store(false, std::memory_order_relaxed);
  }

  void Run(int threads) {
    const size_t wanted = std::min(count_, static_cast<size_t>(std::max(threads, 1)));
    const std::thread::id caller = std::this_thread::get_id();
    // While it starts the workers, the calling thread passes on what the
    // ones already started have walked.
    RunWithWorkers(
        static_cast<int>(wanted) - 1,
        [&] { std::this_thread::get_id() == caller ? Feed() : WalkAll(); }, [&] { FeedWalked(); });
    if (failure_) std::rethrow_exception(failure_);
    if (passFailure_) std::rethrow_exception(passFailure_);
  }

 private:
  // Walks chunk i; false once a walk has failed.
  bool Walk(size_t i) {
    try {
      WalkChunk(text_, lineEnd_, textUnsure_, chunks_[i]);
      walked_[i].store(true, std::memory_order_release);
      return true;
    } catch (...) {
      std::lock_guard hold(failing_);
      if (!failure_) failure_ = std::current_exception();
      next_ = count_;
      failed_ = true;
      return false;
    }
  }

  // A worker's part: the next chunk not taken yet, until none is left.
  void WalkAll() {
    for (size_t i = next_++; i < count_; i = next_++) {
      if (!Walk(i)) return;
    }
  }

  // The calling thread's part: walks the next chunk while the one the pass
  // needs is not walked yet.
  void Feed() {
    unsigned turns = 0;
    for (FeedWalked(); !fedAll_; FeedWalked()) {
      if (const size_t i = next_++; i < count_) {
        if (!Walk(i)) return;
      } else if (failed_.load()) {
        return;
      } else {
        PauseWhileWaiting(turns);
      }
    }
  }

  // Takes the walked chunks that follow those taken so far; waits for
  // none.
  void FeedWalked() {
    while (!fedAll_ && fed_ < count_ && walked_[fed_].load(std::memory_order_acquire)) {
      const Chunk& chunk = chunks_[fed_++];
      if (feeding_) Take(chunk);
      if (chunk.endMark) {
        // What follows the end mark is not the text's.
        next_ = count_;
        fedAll_ = true;
      }
    }
    if (fed_ == count_) fedAll_ = true;
  }

  void Take(const Chunk& chunk) {
    try {
      pass_.Take(chunk);
    } catch (...) {
      passFailure_ = std::current_exception();
      feeding_ = false;
      next_ = count_;
      fedAll_ = true;
    }
  }

  const std::string_view text_;
  const LineEnd lineEnd_;
  const bool textUnsure_;
  std::vector<Chunk>& chunks_;
  const size_t count_;
  std::atomic<size_t> next_{0};  // the next chunk to walk
  std::mutex failing_;
  std::exception_ptr failure_;
  std::atomic<bool> failed_{false};
  const std::unique_ptr<std::atomic<bool>[]> walked_;
  // The calling thread's alone.
  InOrderPass& pass_;
  std::exception_ptr passFailure_;
  size_t fed_ = 0;       // chunks taken through the pass
  bool feeding_ = true;  // false once the pass has failed
  bool fedAll_ = false;  // the pass has gone as far as it goes
};

}  // namespace

void FindProceduresSplit(SourceScan& scan, const ScanSplit& split, bool textUnsure) {
  Chunks all = ChunksOf(scan.text, split.chunkBytes);
  InOrderPass pass(scan, all.list.size());
  ChunkWalk(scan.text, scan.lineEnd, textUnsure, all.list, pass).Run(split.threads);
  for (const Chunk& chunk : all.list) {
    if (chunk.endMark) {
      scan.text = scan.text.substr(0, chunk.to);
      break;
    }
  }
  pass.Finish();
}

}  // namespace bastidy
