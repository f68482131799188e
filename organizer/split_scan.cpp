#include "organizer/split_scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "organizer/line_walk.h"
#include "organizer/ordering.h"
#include "organizer/procedure_finder.h"
#include "platform/helper_threads.h"

namespace bastidy {

namespace {

constexpr char kEndMark = 0x1A;  // Ctrl+Z

// The answers that are true for a noted line.
enum : uint8_t {
  kHeader = 1,
  kHeaderEnds = 2,
  kEnds = 4,
  kMayDefault = 8,
};

// The bytes a stretch may have before its last line start: so that a noted
// line's place and number in its stretch fit in 32 bits.
constexpr size_t kLongestStretch = size_t{1} << 30;

// A line the finder must meet, with what LineFacts said of it, in 12 bytes:
// a large source has a few of them per procedure.
struct NotedLine {
  uint32_t offset;  // of its start, from the stretch's start
  uint32_t number;  // in its stretch, from 1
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

// A list whose room is a slice of one block shared by all stretches (see
// StretchesOf); past that room it goes on in a vector of its own.
template <typename T>
class StretchList {
 public:
  StretchList() = default;
  // A copy would share the room.
  StretchList(const StretchList&) = delete;
  StretchList& operator=(const StretchList&) = delete;
  StretchList(StretchList&&) noexcept = default;
  StretchList& operator=(StretchList&&) noexcept = default;

  void GiveRoom(T* room, size_t capacity) {
    room_ = room;
    capacity_ = capacity;
  }
  void push_back(const T& item) {
    if (size_ < capacity_) {
      std::construct_at(room_ + size_++, item);
    } else {
      Spill(item);
    }
  }
  size_t size() const { return spilled_.empty() ? size_ : spilled_.size(); }
  const T* begin() const { return spilled_.empty() ? room_ : spilled_.data(); }
  const T* end() const { return begin() + size(); }

 private:
  void Spill(const T& item) {
    if (spilled_.empty()) spilled_.assign(room_, room_ + size_);
    spilled_.push_back(item);
  }

  T* room_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  std::vector<T> spilled_;
};

// Memory for items of a type that needs no destructor, none of it touched
// until an item is put there.
struct FreeRoom {
  void operator()(void* room) const { ::operator delete(room); }
};
template <typename T>
using Room = std::unique_ptr<T, FreeRoom>;

template <typename T>
Room<T> RoomFor(size_t count) {
  static_assert(std::is_trivially_destructible_v<T>);
  return Room<T>(static_cast<T*>(::operator new(count * sizeof(T))));
}

struct Stretch {
  size_t from = 0;
  size_t to = 0;
  bool endMark = false;  // the text ends at `to`, where its end mark stands
  bool holdsCr = false;  // looked for in a Unix file only
  int64_t lines = 0;
  int64_t nonEmptyLines = 0;
  StretchList<NotedLine> noted;
  // For each noted header line, in turn, the head of its sort key.
  StretchList<SortKeyHead> keyHeads;
};

// The stretches of a text, and the room their lists take.
struct Stretches {
  std::vector<Stretch> list;
  Room<NotedLine> notedRoom;
  Room<SortKeyHead> keyHeadRoom;
};

// With `textUnsure`, the text may still hold its end mark: the stretch
// then ends where one stands; and in a Unix file whether the stretch holds
// a CR is noted.
void WalkStretch(std::string_view text, LineEnd lineEnd, bool textUnsure, Stretch& stretch) {
  if (textUnsure) {
    if (const void* mark =
            std::memchr(text.data() + stretch.from, kEndMark, stretch.to - stretch.from)) {
      stretch.to = static_cast<size_t>(static_cast<const char*>(mark) - text.data());
      stretch.endMark = true;
      text = text.substr(0, stretch.to);
    }
    if (lineEnd == LineEnd::kLf && stretch.to > stretch.from) {
      stretch.holdsCr =
          std::memchr(text.data() + stretch.from, '\r', stretch.to - stretch.from) != nullptr;
    }
  }
  const size_t lineEndSize = LineEndBytes(lineEnd).size();
  StretchList<NotedLine>& noted = stretch.noted;
  // The last line noted only for its line end: up to the next line noted
  // for another reason, more such lines change nothing (the procedure they
  // lie in, if any, is rewritten already), so they are not noted.
  bool lineEndNoted = false;
  const LineCounts counts = ForEachNotableLine(
      text, stretch.from, stretch.to, lineEnd,
      [&](int64_t number, size_t start, size_t end, size_t next, const LineFacts& facts)
          __attribute__((always_inline)) {
            const std::string_view line(text.data() + start, end - start);
            uint8_t answers = facts.MayDefault() ? kMayDefault : 0;
            if (facts.IsHeader(line)) {
              answers |= kHeader | static_cast<uint8_t>(LeadBefore(text, start, lineEnd)
                                                        << NotedLine::kLeadShift);
              stretch.keyHeads.push_back(SortKeyHeadOf(line, text.size() - start));
              if (facts.HeaderEnds(line)) answers |= kHeaderEnds;
            }
            if (facts.Ends(line)) answers |= kEnds;
            const ConditionalLine conditional = facts.Conditional(line);
            const bool meaningful = answers != 0 || conditional != ConditionalLine::kNone ||
                                    line.size() > kMaxLineLength;
            const bool otherLineEnd = next - end != lineEndSize;
            if (meaningful || (otherLineEnd && !lineEndNoted)) {
              lineEndNoted = !meaningful;
              // The finder stops at a line too long before it looks
              // at its length again.
              const auto length = static_cast<uint16_t>(std::min(line.size(), kMaxLineLength + 1));
              const auto lineEnd = static_cast<uint8_t>((next - end) << NotedLine::kLineEndShift);
              noted.push_back({static_cast<uint32_t>(start - stretch.from),
                               static_cast<uint32_t>(number), length,
                               static_cast<uint8_t>(answers | lineEnd), conditional});
            }
          });
  stretch.lines = counts.lines;
  stretch.nonEmptyLines = counts.nonEmpty;
}

// The first line start after the line end at or after `at`, or the text's
// end.
size_t LineStartFrom(std::string_view text, size_t at, LineEnd lineEnd) {
  const bool dos = lineEnd == LineEnd::kCrLf;
  const void* found = std::memchr(text.data() + at, dos ? '\r' : '\n', text.size() - at);
  if (found == nullptr) return text.size();
  size_t next = static_cast<size_t>(static_cast<const char*>(found) - text.data()) + 1;
  if (dos && next < text.size() && text[next] == '\n') ++next;
  return next;
}

// Stretches of about `stretchBytes` each, from line start to line start.
Stretches StretchesOf(std::string_view text, LineEnd lineEnd, size_t stretchBytes) {
  Stretches stretches;
  const size_t step = std::min(stretchBytes == 0 ? text.size() : stretchBytes, kLongestStretch);
  for (size_t from = 0; from < text.size();) {
    const size_t to =
        text.size() - from <= step ? text.size() : LineStartFrom(text, from + step - 1, lineEnd);
    stretches.list.push_back({from, to, false, false, 0, 0, {}, {}});
    from = to;
  }
  // Room, taken here, for twice the noted lines and four times the header
  // lines of a typical source (about four and one per KB: the header lines
  // of a stretch of short procedures ran past twice), so that a stretch
  // seldom needs more: the first memory a walking thread asks for makes the
  // C library set up an arena of its own for that thread, and the mmap and
  // mprotect that do so hold up every other thread's page faults on the
  // source meanwhile. It is one block for all stretches: a request for each
  // stretch cost this thread, which all the others wait for, about 0.6 ms
  // on a 20 MB text. Room not used is never touched.
  const auto notedRoomOf = [](const Stretch& stretch) { return (stretch.to - stretch.from) / 128; };
  const auto keyHeadRoomOf = [](const Stretch& stretch) {
    return (stretch.to - stretch.from) / 256;
  };
  size_t noted = 0;
  size_t keyHeads = 0;
  for (const Stretch& stretch : stretches.list) {
    noted += notedRoomOf(stretch);
    keyHeads += keyHeadRoomOf(stretch);
  }
  stretches.notedRoom = RoomFor<NotedLine>(noted);
  stretches.keyHeadRoom = RoomFor<SortKeyHead>(keyHeads);
  NotedLine* notedRoom = stretches.notedRoom.get();
  SortKeyHead* keyHeadRoom = stretches.keyHeadRoom.get();
  for (Stretch& stretch : stretches.list) {
    stretch.noted.GiveRoom(notedRoom, notedRoomOf(stretch));
    stretch.keyHeads.GiveRoom(keyHeadRoom, keyHeadRoomOf(stretch));
    notedRoom += notedRoomOf(stretch);
    keyHeadRoom += keyHeadRoomOf(stretch);
  }
  return stretches;
}

// Walks every stretch on up to `threads` threads, the calling one among
// them; an exception on any of them is raised here once all are done.
void WalkStretches(std::string_view text, LineEnd lineEnd, bool textUnsure,
                   std::vector<Stretch>& stretches, int threads) {
  std::atomic<size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (size_t i = next++; i < stretches.size(); i = next++) {
        WalkStretch(text, lineEnd, textUnsure, stretches[i]);
      }
    } catch (...) {
      std::lock_guard hold(failing);
      if (!failure) failure = std::current_exception();
      next = stretches.size();
    }
  };
  const size_t wanted = std::min(stretches.size(), static_cast<size_t>(std::max(threads, 1)));
  RunWithHelpers(static_cast<int>(wanted) - 1, work);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void FindProceduresSplit(SourceScan& scan, const ScanSplit& split, bool textUnsure) {
  Stretches all = StretchesOf(scan.text, scan.lineEnd, split.stretchBytes);
  WalkStretches(scan.text, scan.lineEnd, textUnsure, all.list, split.threads);
  for (size_t i = 0; i < all.list.size(); ++i) {
    if (all.list[i].endMark) {
      scan.text = scan.text.substr(0, all.list[i].to);
      all.list.resize(i + 1);
      break;
    }
  }
  if (std::any_of(all.list.begin(), all.list.end(),
                  [](const Stretch& stretch) { return stretch.holdsCr; })) {
    // A CR further on: the lines end at CRs after all.
    scan.lineEnd = LineEnd::kCrLf;
    all = StretchesOf(scan.text, scan.lineEnd, split.stretchBytes);
    WalkStretches(scan.text, scan.lineEnd, false, all.list, split.threads);
  }
  const std::vector<Stretch>& stretches = all.list;
  size_t headerLines = 0;
  for (const Stretch& stretch : stretches) headerLines += stretch.keyHeads.size();
  scan.procedures.reserve(headerLines);
  scan.keyHeads.reserve(headerLines);
  ProcedureFinder finder(scan, false);
  int64_t linesBefore = 0;
  int64_t nonEmptyLines = 0;
  for (const Stretch& stretch : stretches) {
    auto keyHead = stretch.keyHeads.begin();
    for (const NotedLine& line : stretch.noted) {
      const size_t start = stretch.from + line.offset;
      const size_t end = start + line.length;
      const size_t procedures = scan.procedures.size();
      finder.Line(linesBefore + line.number, start, end, end + line.LineEndSize(), line);
      if ((line.answers & kHeader) != 0) {
        // Not every header line opens a procedure to move: one inside a
        // body, or in a conditional block, does not.
        if (scan.procedures.size() > procedures) scan.keyHeads.push_back(*keyHead);
        ++keyHead;
      }
    }
    linesBefore += stretch.lines;
    nonEmptyLines += stretch.nonEmptyLines;
  }
  finder.Finish(nonEmptyLines);
}

}  // namespace bastidy
